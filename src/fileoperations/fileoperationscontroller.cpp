#include "fileoperationscontroller.h"

#include "fileinstall.h"
#include "installation/installationlayout.h"
#include "legacyfiles.h"
#include "platenamesrewrite.h"
#include "platform/deskuser.h"
#include "platform/fileaccess.h"
#include "platform/platformpaths.h"
#include "vexaconfigfile.h"
#include "wineprefixlog.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

static const QString finalizingText = QStringLiteral("Finalizing installation...");

// The configuration file's steps save the file as the installation saves one, and register the
// plates that every run registers or takes out.
using FileInstall::writeAll;
using LegacyFiles::replacementEnableTexts;
using LegacyFiles::withdrawnEnableTexts;

// The configuration file as the Latin-1 text it is, NUL bytes included.
static QLatin1String latin1(const QByteArray &bytes)
{
    return QLatin1String(bytes.constData(), bytes.size());
}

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

// The configuration file is rewritten in four steps: where it is, what it holds, what it is to
// hold, and the file replaced by that.
bool FileOperationsController::updateConfigFile()
{
    for (const QString &text : replacementEnableTexts)
        m_enableTexts.append(QLatin1Char(',') + text);

    QByteArray content;
    PlateNamesRewrite rewrite;
    const QString path = locateConfigFile();
    return !path.isEmpty() && readConfigFile(path, &content)
        && rewriteConfigFile(std::move(content), &rewrite) && replaceConfigFile(path, rewrite);
}

// The configuration file of the run's user, as a native path; empty, and logged, when there is
// none.
QString FileOperationsController::locateConfigFile()
{
    emit logText(QStringLiteral("looking for config file"));
    const Platform::ConfigurationLocation where = Platform::configurationLocation(run());
    if (!where.user.isEmpty())
        emit logText(QStringLiteral("Configuration file of user: ") + where.user);
    if (!where.runningAs.isEmpty())
        emit logText(QStringLiteral("Running as user: ") + where.runningAs);
    // Not knowing whose file it is, the wizard changes none: the administrator's own would take the
    // plates of the user at the desk.
    if (!where.failure.isEmpty()) {
        emit logText(QStringLiteral("Unable to tell whose vexa2config file to update, left every "
                                    "one unchanged: ")
                     + where.failure);
        return QString();
    }
    const QString located = InstallationLayout::configFile(where.roamingLocation);
    if (located.isEmpty())
        return QString();
    emit logText(QStringLiteral("Vexa file: ") + located);
    const QString path = run().nativeLinkTarget(located);
    if (!QFileInfo::exists(path)) {
        emit logText(QStringLiteral("Couldn't find vexa2config file..."));
        return QString();
    }
    return path;
}

bool FileOperationsController::makeConfigFileWritable(const QString &path)
{
    if (Platform::makeReplaceable(path))
        return true;
    emit logText(QStringLiteral("Unable to set permissions on vexa2config file"));
    return false;
}

// The whole file as text with LF line ends. Where the platform makes it writable before reading
// (platformpaths.h), it is also opened for writing, which tells early when another program holds
// it.
bool FileOperationsController::readConfigFile(const QString &path, QByteArray *content)
{
    const QFileInfo info(path);
    // A pipe would keep the wizard waiting, and a device or folder is no configuration file.
    if (!info.isFile()) {
        emit logText(QStringLiteral("Unable to open vexa2config file"));
        return false;
    }
    if (info.size() > VexaConfigFile::maximumSize) {
        emit logText(QStringLiteral("vexa2config file larger than %1 MiB, left it unchanged")
                         .arg(VexaConfigFile::maximumSize / (1024 * 1024)));
        return false;
    }
    if (Platform::writableBeforeReading && !makeConfigFileWritable(path))
        return false;
    QFile file(path);
    QByteArray bytes;
    if (!file.open(Platform::writableBeforeReading ? QIODevice::ReadWrite : QIODevice::ReadOnly)
        || !VexaConfigFile::readAll(file, &bytes)) {
        emit logText(QStringLiteral("Unable to open vexa2config file"));
        return false;
    }
    file.close();
    *content = VexaConfigFile::decode(std::move(bytes));
    emit logText(QStringLiteral("Current vexa2 fc: ") + latin1(*content));
    return true;
}

bool FileOperationsController::rewriteConfigFile(QByteArray content, PlateNamesRewrite *rewrite)
{
    *rewrite = rewritePlateNames(std::move(content), m_enableTexts, withdrawnEnableTexts);
    if (!rewrite->found) {
        emit logText(QStringLiteral("No PlateNames= line in vexa2config file, left it unchanged"));
        return false;
    }
    emit logText(QStringLiteral("New replacement: ") + latin1(rewrite->newLine));
    emit logText(QStringLiteral("Final file: ") + latin1(rewrite->before) + latin1(rewrite->newLine)
                 + latin1(rewrite->after));
    return true;
}

// Replaced in one step: a write that fails leaves the old file untouched. The new line holds no
// line end.
bool FileOperationsController::replaceConfigFile(const QString &path,
                                                 const PlateNamesRewrite &rewrite)
{
    if (!Platform::writableBeforeReading && !makeConfigFileWritable(path))
        return false;
    const Platform::FileAccess access(path);
    QSaveFile saved(path);
    if (!saved.open(QIODevice::WriteOnly)
        || !writeAll(saved, VexaConfigFile::encode(rewrite.before))
        || !writeAll(saved, rewrite.newLine)
        || !writeAll(saved, VexaConfigFile::encode(rewrite.after)) || !saved.commit()) {
        // The old file is still in place; say so, or the log would read like a success.
        emit logText(QStringLiteral("Unable to write vexa2config file, left it unchanged"));
        return false;
    }
    // An administrator's process may have written the file of the user at the desk. The content is
    // in place whatever this gives.
    const QString accessFailure = access.restore(path);
    if (!accessFailure.isEmpty())
        emit logText(QStringLiteral("Unable to restore the access rules of vexa2config file: ")
                     + accessFailure);
    return true;
}
