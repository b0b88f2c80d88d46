#include "fileoperations/fileoperationscontroller.h"
#include "installation/currentinstallationchecker.h"
#include "logging/thelogger.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);

    qmlRegisterType<CurrentInstallationChecker>("Veridalis", 1, 0, "CurrentInstallation");
    qmlRegisterType<FileOperationsController>("Veridalis", 1, 0, "FileOperations");
    qmlRegisterType<TheLogger>("Veridalis", 1, 0, "Logger");

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;

    return app.exec();
}
