/*
 * Loads the facts file once, on the first question asked, and answers from memory afterwards.
 * data() turns the lists and plates into typed values and stops the program if one is missing. The
 * single texts stay in the JSON object and are looked up by text() at each call, so a missing one
 * is noticed only when it is asked for.
 */
#include "facts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

namespace Facts {

namespace {
struct Data
{
    QJsonObject json;
    QList<Plate> catalogue;
    Plate replacementPlate;
    QStringList guides;
    QStringList withdrawnFiles;
    QStringList withdrawnEnableTexts;
};
} // namespace

// A test without its facts has nothing to hold the code against: it stops at once, saying why.
[[noreturn]] static void unreadable(const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", PLATEIMPORTER_FACTS_FILE, qUtf8Printable(why));
    std::abort();
}

static QString text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key gives an undefined value, which is no string either, so it ends here too. An
    // empty text passes.
    if (!value.isString())
        unreadable(QStringLiteral("no text \"%1\"").arg(QLatin1String(key)));
    return value.toString();
}

static QStringList texts(const QJsonObject &object, const char *key)
{
    QStringList list;
    // toArray() gives an empty array for a missing key or a value of another type, so the check
    // below covers these cases as well as an empty list.
    for (const QJsonValue &value : object.value(QLatin1String(key)).toArray())
        list << value.toString();
    if (list.isEmpty())
        unreadable(QStringLiteral("no list \"%1\"").arg(QLatin1String(key)));
    return list;
}

static Plate plate(const QJsonObject &object)
{
    return { text(object, "model"), text(object, "name"), text(object, "packageFile"),
             text(object, "guideFile"), text(object, "enableText") };
}

static const Data &data()
{
    // A local static is built at the first call, so the constants of other source files can use
    // the facts while they are being initialised, whatever the order of the files.
    static const Data loaded = [] {
        QFile file(QStringLiteral(PLATEIMPORTER_FACTS_FILE));
        if (!file.open(QIODevice::ReadOnly))
            unreadable(file.errorString());
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        // A file that does not parse gives a null document, which is no object.
        if (!document.isObject())
            unreadable(error.errorString());
        Data data;
        data.json = document.object();
        // plate() needs all five texts, so one incomplete row stops the program.
        for (const QJsonValue &row : data.json.value(QLatin1String("catalogue")).toArray())
            data.catalogue << plate(row.toObject());
        if (data.catalogue.isEmpty())
            unreadable(QStringLiteral("no catalogue"));
        data.replacementPlate
            = plate(data.json.value(QLatin1String("replacementPlate")).toObject());
        data.guides = texts(data.json, "guides");
        data.withdrawnFiles = texts(data.json, "withdrawnFiles");
        data.withdrawnEnableTexts = texts(data.json, "withdrawnEnableTexts");
        return data;
    }();
    return loaded;
}

QString Plate::queuedName() const
{
    return QLatin1Char('\\') + plateFolder() + QLatin1Char('\\') + packageFile;
}

QString Plate::packageResource() const
{
    // Joined without a separator: the text "packageResources" has to bring its own at the end.
    return packageResources() + packageFile;
}

const QList<Plate> &catalogue()
{
    // The reference points into the static data and stays valid until the program's exit.
    return data().catalogue;
}

const Plate &replacementPlate()
{
    return data().replacementPlate;
}

const QStringList &guides()
{
    return data().guides;
}

QString misnamedGuide()
{
    return text(data().json, "misnamedGuide");
}

const QStringList &withdrawnFiles()
{
    return data().withdrawnFiles;
}

const QStringList &withdrawnEnableTexts()
{
    return data().withdrawnEnableTexts;
}

QString installationFolder()
{
    return text(data().json, "installationFolder");
}

QString plateFolder()
{
    return text(data().json, "plateFolder");
}

QString guideFolder()
{
    return text(data().json, "guideFolder");
}

QString configurationFile()
{
    return text(data().json, "configurationFile");
}

QString packageResources()
{
    return text(data().json, "packageResources");
}

QString guideResources()
{
    return text(data().json, "guideResources");
}

QString logo()
{
    return text(data().json, "logo");
}

QString finalizing()
{
    return text(data().json, "finalizing");
}

} // namespace Facts
