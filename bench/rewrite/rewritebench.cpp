// The final operation of a run on a given configuration file, as the wizard performs it: the
// PlateNames line rewritten for three ticked plates, with the update log written as the main
// window writes it. Prints the time of each repetition in milliseconds; every repetition starts
// from the original file and a fresh update log.
//
// Runs in the current folder (the update log) and in a Wine prefix below $TMPDIR, so the caller
// decides which file system is measured.

#include "facts.h"
#include "fileoperations/fileoperationscontroller.h"
#include "logging/thelogger.h"
#include "temporarywineprefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

// The catalogue's plates, all ticked.
static QStringList tickedPlates()
{
    QStringList texts;
    for (const Facts::Plate &plate : Facts::catalogue())
        texts << plate.enableText;
    return texts;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const bool withLog = !arguments.contains(QStringLiteral("--without-log"));
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: %s CONFIG_FILE REPETITIONS [--without-log]\n", argv[0]);
        return 2;
    }
    // Copied into place by the file system for every repetition, so that the process's peak memory
    // is the final operation's alone.
    const QString source = arguments.at(1);
    if (!QFileInfo(source).isFile()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const int repetitions = arguments.at(2).toInt();

    TemporaryWinePrefix prefix;
    if (!prefix.isValid() || !prefix.makeInstallation()) {
        std::fprintf(stderr, "cannot prepare a Wine prefix below $TMPDIR\n");
        return 2;
    }

    const QStringList ticked = tickedPlates();
    QTextStream out(stdout);
    out << "[";
    for (int i = 0; i < repetitions; ++i) {
        for (const QString &log : QDir().entryList({ QStringLiteral("*_updateLog.log") }))
            QFile::remove(log);
        const QString config = prefix.native(TemporaryWinePrefix::configFile());
        QFile::remove(config);
        if (!QDir().mkpath(QFileInfo(config).path()) || !QFile::copy(source, config)) {
            std::fprintf(stderr, "cannot write the configuration file\n");
            return 2;
        }

        TheLogger logger;
        FileOperationsController controller;
        controller.setRunContext(prefix.runContext());
        if (withLog)
            QObject::connect(&controller, &FileOperationsController::logText, &logger,
                             &TheLogger::logIt);
        bool rewritten = false;
        QObject::connect(&controller, &FileOperationsController::workComplete,
                         [&] { rewritten = true; });
        for (const QString &text : ticked)
            controller.addEnableText(text);
        controller.setWorkingPath(Facts::installationFolder());
        controller.setTotalOperations(int(ticked.size()) + 1);
        controller.setCurrentOperation(int(ticked.size()));

        // Whatever was written before, this copy included, goes to the disk first: the flush at the
        // end of the operation would wait for it too.
        sync();
        QElapsedTimer clock;
        clock.start();
        controller.doFinalOperation();
        const qint64 elapsed = clock.nsecsElapsed();
        if (!rewritten) {
            std::fprintf(stderr, "the configuration file was not rewritten\n");
            return 1;
        }
        out << (i ? ", " : "") << elapsed / 1e6;
    }
    out << "]\n";
    return 0;
}
