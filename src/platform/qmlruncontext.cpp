#include "qmlruncontext.h"

#include <QQmlContext>
#include <QQmlEngine>

Q_DECLARE_METATYPE(Platform::RunContext)

namespace Platform {

static const char propertyName[] = "plateImporterRunContext";

void setQmlRunContext(QQmlEngine *engine, const RunContext &context)
{
    engine->rootContext()->setContextProperty(QLatin1String(propertyName),
                                              QVariant::fromValue(context));
}

RunContext qmlRunContext(const QObject *object)
{
    const QQmlEngine *engine = qmlEngine(object);
    if (!engine)
        return RunContext();
    const QVariant context = engine->rootContext()->contextProperty(QLatin1String(propertyName));
    return context.canConvert<RunContext>() ? context.value<RunContext>() : RunContext();
}

} // namespace Platform
