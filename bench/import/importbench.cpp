// One whole import as the wizard's pages drive it (three plates ticked, a fresh installation with
// an existing configuration file), with the update log written as the main window writes it. Prints
// how long it took in total and how long each pause between two files lasted.
//
// Runs in the current folder (the update log) and in a Wine prefix below $TMPDIR, so the caller
// decides which file system is measured.

#include "facts.h"
#include "fileoperations/fileoperationscontroller.h"
#include "logging/thelogger.h"
#include "temporarywineprefix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QVector>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CONFIG_FILE\n", argv[0]);
        return 2;
    }
    QFile configSource(QString::fromLocal8Bit(argv[1]));
    if (!configSource.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }

    TemporaryWinePrefix prefix;
    if (!prefix.isValid() || !prefix.makeInstallation()
        || !prefix.writeConfigFile(configSource.readAll())) {
        std::fprintf(stderr, "cannot prepare a Wine prefix below $TMPDIR\n");
        return 2;
    }

    TheLogger logger;
    FileOperationsController controller;
    controller.setRunContext(prefix.runContext());
    QObject::connect(&controller, &FileOperationsController::logText, &logger, &TheLogger::logIt);

    QString outcome;
    QElapsedTimer clock;
    // Each pause runs from a finished file (nextFile(), then the timer starts) to the tick, whose
    // first act is its log message.
    QVector<qint64> pauses;
    qint64 pauseStart = -1;
    QObject::connect(&controller, &FileOperationsController::nextFile,
                     [&] { pauseStart = clock.nsecsElapsed(); });
    QObject::connect(&controller, &FileOperationsController::logText, [&](const QString &message) {
        if (pauseStart >= 0 && message.startsWith(QLatin1String("CurrentOperation: "))) {
            pauses.append(clock.nsecsElapsed() - pauseStart);
            pauseStart = -1;
        }
    });
    const auto finish = [&](const QString &signal) {
        outcome = signal;
        app.quit();
    };
    QObject::connect(&controller, &FileOperationsController::currFileExists, &controller,
                     [&] { controller.duplicateFileOperation(true); });
    QObject::connect(&controller, &FileOperationsController::workComplete,
                     [&] { finish(QStringLiteral("workComplete")); });
    QObject::connect(&controller, &FileOperationsController::couldNotFindVexaConfig,
                     [&] { finish(QStringLiteral("couldNotFindVexaConfig")); });
    QObject::connect(&controller, &FileOperationsController::installationFail,
                     [&] { finish(QStringLiteral("installationFail")); });

    clock.start();
    // The selection page queues the ticked plates, then the progress page starts the run.
    const QList<Facts::Plate> &plates = Facts::catalogue();
    for (const Facts::Plate &plate : plates) {
        controller.addFile(plate.queuedName(), plate.packageResource());
        controller.addEnableText(plate.enableText);
    }
    controller.setWorkingPath(Facts::installationFolder());
    controller.setTotalOperations(int(plates.size()) + 1);
    controller.currentFile();
    controller.upgradeFiles();
    controller.beginNextFileCopy();
    if (outcome.isEmpty())
        app.exec();
    const qint64 total = clock.nsecsElapsed();

    QTextStream(stdout) << "{\"outcome\": \"" << outcome << "\", \"total_ms\": " << total / 1e6
                        << ", \"pauses_ms\": [";
    for (int i = 0; i < pauses.size(); ++i)
        QTextStream(stdout) << (i ? ", " : "") << pauses.at(i) / 1e6;
    QTextStream(stdout) << "]}\n";
    return outcome == QLatin1String("workComplete") ? 0 : 1;
}
