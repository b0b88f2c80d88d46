#include "qmlruncontext.h"

#include <QQmlApplicationEngine>

namespace Platform {

QmlRunContext::QmlRunContext(const RunContext &context, QObject *parent)
    : QObject(parent), m_context(context)
{
}

void handToScene(QQmlApplicationEngine *engine, QmlRunContext *context)
{
    engine->setInitialProperties(
        { { QStringLiteral("theRunContext"), QVariant::fromValue<QObject *>(context) } });
}

} // namespace Platform
