#include "fileoperationscontroller.h"

#include "configfileupdate.h"
#include "fileinstall.h"
#include "installation/installationlayout.h"
#include "legacyfiles.h"
#include "platform/platformpaths.h"
#include "wineprefixlog.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

static const QString finalizingText = QStringLiteral("Finalizing installation...");

FileOperationsController::FileOperationsController(QObject *parent)
    : QObject(parent), m_uiTimer(new QTimer(this))
{
    m_uiTimer->setSingleShot(true);
    m_uiTimer->setInterval(300);
    // The pause is the 300 ms the user sees between files; a coarse timer may fire 15 ms later.
    m_uiTimer->setTimerType(Qt::PreciseTimer);
    connect(m_uiTimer, &QTimer::timeout, this, &FileOperationsController::uiTimerTimeout);
}

FileOperationsController::~FileOperationsController()
{
    m_uiTimer->stop();
}

void FileOperationsController::setRunContext(Platform::QmlRunContext *context)
{
    if (context == m_runContextObject)
        return;
    m_runContextObject = context;
    setRunContext(context ? context->context() : Platform::RunContext());
}

void FileOperationsController::setRunContext(const Platform::RunContext &context)
{
    m_startRun = context;
    m_run = context;
}

QString FileOperationsController::nativePath(const QString &windowsPath) const
{
    return m_run.nativePath(windowsPath);
}

bool FileOperationsController::hasCurrentFile() const
{
    // In 64 bits, so that no value QML can set overflows the comparison.
    return m_currentOperation >= 0 && m_currentOperation < m_fileNames.size()
        && qint64(m_currentOperation) < qint64(m_totalOperations) - 1;
}

QString FileOperationsController::currentFile()
{
    return hasCurrentFile() ? m_fileNames.at(m_currentOperation) : finalizingText;
}

void FileOperationsController::addFile(QString fileName, QString qrcPath)
{
    emit logText(QStringLiteral("::addFile fn, qrcpath:\n") + fileName + QLatin1Char('\n')
                 + qrcPath);
    m_fileNames.append(fileName);
    m_qrcPaths.insert(fileName, qrcPath);
}

void FileOperationsController::incrementCurrFile()
{
    setCurrentOperation(m_currentOperation + 1);
    emit nextFile();
    m_uiTimer->start();
}

void FileOperationsController::setWorkingPath(QString path)
{
    emit logText(QStringLiteral("FileOperationsController set working path: ") + path);
    m_workingPath = path;
    // A folder chosen inside another Wine prefix brings that prefix's VEXA2.ini with it, and
    // whether the run may write there: decided once for the folder, and kept.
    m_run = m_startRun.forInstallationFolder(path);
    logWinePrefix();
}

// Under Wine the log names the prefix the files go to (wineprefixlog.h).
void FileOperationsController::logWinePrefix()
{
    const QStringList messages = winePrefixLog(m_run, m_loggedWinePrefix);
    if (messages.isEmpty())
        return;
    m_loggedWinePrefix = m_run.winePrefix();
    for (const QString &message : messages)
        emit logText(message);
}

void FileOperationsController::addEnableText(QString text)
{
    emit logText(QStringLiteral("::addEnableText ") + text);
    m_enableTexts.append(QLatin1Char(',') + text);
}

void FileOperationsController::upgradeFiles()
{
    emit logText(QStringLiteral("::upgradeFiles"));
    // Nothing is copied into a Wine prefix that the run must not write to.
    if (!m_run.refusal().isEmpty())
        return;
    for (const QString &resource : LegacyFiles::userGuideResources)
        overWriteWithoutAsking(resource, InstallationLayout::userGuideFolder(m_workingPath));
    for (const QString &resource : LegacyFiles::replacementPlateResources)
        overWriteWithoutAsking(resource, InstallationLayout::platePackageFolder(m_workingPath));
}

void FileOperationsController::setProgress(double newProgress)
{
    // Exact comparison on purpose: a NaN is published every time.
    if (newProgress == m_progress)
        return;
    m_progress = newProgress;
    emit progressChanged(m_progress);
}

void FileOperationsController::setCurrentOperation(int newOperation)
{
    if (newOperation == m_currentOperation)
        return;
    m_currentOperation = newOperation;
    emit currentOperationChanged(m_currentOperation);
    updateProgress();
}

void FileOperationsController::setTotalOperations(int newTotalOperations)
{
    if (newTotalOperations == m_totalOperations)
        return;
    m_totalOperations = newTotalOperations;
    emit totalOperationsChanged(m_totalOperations);
    updateProgress();
}

void FileOperationsController::updateProgress()
{
    setProgress(double(m_currentOperation) / double(m_totalOperations));
}

void FileOperationsController::beginNextFileCopy()
{
    if (!m_run.refusal().isEmpty()) {
        emit logText(QStringLiteral("FAIL: nothing installed in ") + m_workingPath
                     + QStringLiteral(": ") + m_run.refusal());
        emit installationFail();
        return;
    }
    if (hasCurrentFile())
        checkCurrentFileExists();
    else
        doFinalOperation();
}

void FileOperationsController::checkCurrentFileExists()
{
    const bool exists = QFileInfo::exists(nativePath(m_workingPath + currentFile()));
    emit logText(QStringLiteral("Does file Exist: ")
                 + (exists ? QStringLiteral("true") : QStringLiteral("false")));
    if (exists)
        emit currFileExists();
    else
        doNextFileCopy();
}

void FileOperationsController::doNextFileCopy()
{
    const QString fileName = currentFile();
    const QString qrcPath = m_qrcPaths.value(fileName);
    if (FileInstall::copyFromResource(m_run, m_workingPath, fileName, qrcPath)) {
        emit logText(QStringLiteral("doNextFileCopy succeeded"));
        incrementCurrFile();
        return;
    }
    emit logText(QStringLiteral("FAIL: failed on file ") + m_workingPath + fileName
                 + QStringLiteral(", from path ") + qrcPath);
    emit installationFail();
}

void FileOperationsController::duplicateFileOperation(bool shouldOverwrite)
{
    if (shouldOverwrite) {
        emit logText(QStringLiteral("shouldOverwrite: true"));
        doNextFileCopy();
    } else {
        emit logText(QStringLiteral("shouldOverwrite: false"));
        incrementCurrFile();
    }
}

void FileOperationsController::doFinalOperation()
{
    // Read-only files from an earlier run must go too.
    for (const QString &guide : LegacyFiles::withdrawnGuides)
        Platform::removeForReplacement(
            nativePath(InstallationLayout::userGuideFolder(m_workingPath) + guide));
    for (const QString &package : LegacyFiles::withdrawnPackages)
        Platform::removeForReplacement(
            nativePath(InstallationLayout::platePackageFolder(m_workingPath) + package));

    if (updateConfigFile())
        emit workComplete();
    else
        emit couldNotFindVexaConfig();
}

void FileOperationsController::uiTimerTimeout()
{
    emit logText(QStringLiteral("CurrentOperation: ") + QString::number(m_currentOperation)
                 + QStringLiteral(" total: ") + QString::number(m_totalOperations));
    beginNextFileCopy();
}

void FileOperationsController::overWriteWithoutAsking(QString filePath, QString destination)
{
    const QString target = destination + LegacyFiles::installedName(filePath);
    // A guide that is no longer shipped still takes the old release's file with it. Nothing was
    // to be installed under its name, so only a file that stays is worth a line in the log.
    if (!QFileInfo::exists(filePath)) {
        const QString failure = FileInstall::removeInstalledFile(nativePath(target));
        if (!failure.isEmpty())
            emit logText(QStringLiteral("Unable to remove ") + target + QStringLiteral(": ")
                         + failure);
        return;
    }
    // The run goes on without the file; the log is where the user learns of it.
    const QString failure = FileInstall::installFromResource(filePath, nativePath(target));
    if (!failure.isEmpty())
        emit logText(QStringLiteral("Unable to refresh ") + target + QStringLiteral(": ")
                     + failure);
}

void FileOperationsController::removeFile(QString filePath)
{
    const QString path = nativePath(filePath);
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// The configuration file's steps, as the user whose file it is.
bool FileOperationsController::updateConfigFile()
{
    for (const QString &text : LegacyFiles::replacementEnableTexts)
        m_enableTexts.append(QLatin1Char(',') + text);
    ConfigFileUpdate update(run(), [this](const QString &message) { emit logText(message); });
    return update.run(m_enableTexts, LegacyFiles::withdrawnEnableTexts);
}
