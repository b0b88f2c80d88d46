#include "fileoperations/fileoperationscontroller.h"
#include "input/inputguard.h"
#include "installation/currentinstallationchecker.h"
#include "installation/installationlayout.h"
#include "logging/thelogger.h"
#include "platform/desktoptheme.h"
#include "platform/qmlruncontext.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

int main(int argc, char *argv[])
{
    // A folder chooser that a screen reader can use, where the desktop names none.
    DesktopTheme::chooseForFolderChooser(argc, argv);

    // Lab PCs run Windows at 150 % or 200 %: without these the window keeps its size in device
    // pixels while texts in points grow, so they outgrow their places. Scaling by the exact factor,
    // not one rounded to 2, keeps 150 % at 1.5. Both must be set before the application object.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QGuiApplication app(argc, argv);

    qmlRegisterType<CurrentInstallationChecker>("Veridalis", 1, 0, "CurrentInstallation");
    qmlRegisterType<FileOperationsController>("Veridalis", 1, 0, "FileOperations");
    qmlRegisterType<TheLogger>("Veridalis", 1, 0, "Logger");
    InputGuard::registerType();

    // The run's Wine prefix is found once, here, and handed to the scene, whose main window hands
    // it on to the objects that map paths. Made before the engine, it outlives the scene.
    Platform::QmlRunContext runContext(InstallationLayout::startRun());
    QQmlApplicationEngine engine;
    Platform::handToScene(&engine, &runContext);
    engine.load(QUrl(QStringLiteral("qrc:/qml/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;

    return app.exec();
}
