#include "fileoperationscontroller.h"

#include "configfileupdate.h"
#include "installation/installationlayout.h"
#include "platform/platformpaths.h"
#include "platform/qmlruncontext.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTimer>

#include <climits>

static const QString finalizingText = QStringLiteral("Finalizing installation...");

// Files and registrations of plates that are no longer supported.
static const QStringList withdrawnGuides = {
    QStringLiteral("R27V-02 User Guide.pdf"),
};
static const QStringList withdrawnPackages = {
    QStringLiteral("R27V-02-0201.PlateDefinition"),
    QStringLiteral("G27S-01-0201.PlateDefinition"),
};

static const QStringList withdrawnEnableTexts = {
    QStringLiteral("R27V-02 - Plate for Budding Cells/Manifold KR/R27V-02-0201.PlateDefinition"),
    QStringLiteral("G27S-01 - Plate for Algal Cells/Manifold KR/G27S-01-0201.PlateDefinition"),
};

// R27N-01 takes the place of R27V-02; it is not in the catalogue, so every run installs and
// registers it.
static const QStringList replacementEnableTexts = {
    QStringLiteral("R27N-01 - Plate for Budding Cells/Manifold KR/R27N-01-0201.PlateDefinition"),
};

// The first entry names no resource. It stays so that the misnamed guide of an old release is
// removed from the Help folder.
static const QStringList userGuideResources = {
    QStringLiteral(":/assets/UserManuals/R27K_04 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/R27N-01 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/R27G-02 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/H27K-01 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/H27B-03 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/H27P-03 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/H27J-02 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/D27W-01 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/R27K-04 User Guide.pdf"),
    QStringLiteral(":/assets/UserManuals/D27S-03 User Guide.pdf"),
};

static const QStringList replacementPlateResources = {
    QStringLiteral(":/assets/PlateDefinitions/R27N-01-0201.PlateDefinition"),
};

// QSaveFile::commit() in Qt 5 puts the new file in place even when flushing its buffer failed (a
// full disk, a file size limit), so the flush is checked here. Returning without a commit
// discards the temporary file.
static bool writeAll(QFileDevice &file, const QByteArray &content)
{
    return file.write(content) == content.size() && file.flush();
}

// A destination that did not exist has no earlier file to protect: the new one is written under a
// temporary name and renamed into place, which fails rather than replace a file that appeared
// meanwhile, and leaves nothing behind on a failure. Unlike QSaveFile it does not wait for the disk
// to flush each file.
static bool installNewFile(const QByteArray &content, const QString &nativePath)
{
    QTemporaryFile file(nativePath + QStringLiteral(".XXXXXX"));
    if (!file.open() || !writeAll(file, content) || !file.rename(nativePath))
        return false;
    // Qt 5 would remove the file under its new name too.
    file.setAutoRemove(false);
    return true;
}

static bool replaceFile(const QByteArray &content, const QString &nativePath)
{
    QSaveFile target(nativePath);
    return target.open(QIODevice::WriteOnly) && writeAll(target, content) && target.commit();
}

// Puts a resource at a destination. An existing file is replaced in one step, so a
// failure at any point leaves it as it was, permissions included. QSaveFile does not replace a
// file it cannot write, and Windows does not replace a read-only one: hence the replacement
// permissions on the old file. The new file is read-only like its resource, as a plain copy would
// be; it becomes so only once it is in place, because Windows cannot delete a read-only temporary
// file when the rename fails (a guide open in a PDF reader, a package held by the target
// software), and a stray copy would stay beside the destination.
static bool installFromResource(const QString &qrcPath, const QString &nativePath)
{
    QFile source(qrcPath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const bool replacing = QFileInfo::exists(nativePath);
    // Without the "user" flags, which tell what this process may do (root may write anything)
    // and which setPermissions() would apply to the owner.
    const QFileDevice::Permissions oldPermissions = replacing ? QFile::permissions(nativePath)
            & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)
                                                              : QFileDevice::Permissions();
    if (replacing && !Platform::makeReplaceable(nativePath))
        return false;

    // An uncompressed resource maps onto the executable's own data, so a package goes to the disk
    // without being copied in memory first.
    const qint64 size = source.size();
    const uchar *mapped = size > 0 && size <= INT_MAX ? source.map(0, size) : nullptr;
    const QByteArray content = mapped
        ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), int(size))
        : source.readAll();
    if (!(replacing ? replaceFile(content, nativePath) : installNewFile(content, nativePath))) {
        if (replacing)
            QFile::setPermissions(nativePath, oldPermissions);
        return false;
    }
    // The copy is in place; failing to mark it read-only leaves a correct, writable file.
    QFile::setPermissions(nativePath, source.permissions());
    return true;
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

void FileOperationsController::setRunContext(const Platform::RunContext &context)
{
    m_run = context;
}

Platform::RunContext &FileOperationsController::run()
{
    if (!m_run)
        m_run = Platform::qmlRunContext(this);
    return *m_run;
}

QString FileOperationsController::nativePath(const QString &windowsPath)
{
    return run().nativePath(windowsPath);
}

bool FileOperationsController::hasCurrentFile() const
{
    // In 64 bits, so that no value QML can set overflows the comparison.
    return m_currentOperation >= 0 && m_currentOperation < m_fileNames.size()
        && qint64(m_currentOperation) < qint64(m_totalOperations) - 1;
}

QString FileOperationsController::currentFile()
{
    // Nothing is copied into a Wine prefix that the run must not write to; the failure page then
    // names the folder that was not written.
    if (!m_refusal.isEmpty())
        return m_workingPath;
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
    // A folder chosen inside another Wine prefix brings that prefix's VEXA2.ini with it. Whether
    // the run may write there is decided here, once.
    run().setInstallationFolder(path);
    m_refusal = run().refusal();
    logWinePrefix();
}

// Under Wine the log names the prefix the files go to: once, and again when a folder picked in
// another prefix takes the run there.
void FileOperationsController::logWinePrefix()
{
    const QString prefix = run().winePrefix();
    if (prefix.isEmpty() || prefix == m_loggedWinePrefix)
        return;
    m_loggedWinePrefix = prefix;
    emit logText(QStringLiteral("Wine prefix: ") + prefix);
    if (!m_refusal.isEmpty())
        emit logText(m_refusal);
    const QStringList holding = run().winePrefixesHoldingInstallation();
    if (holding.size() < 2 || !holding.contains(prefix))
        return;
    for (const QString &other : holding) {
        if (other != prefix)
            emit logText(QStringLiteral("Other Wine prefix holding an installation: ") + other);
    }
}

void FileOperationsController::addEnableText(QString text)
{
    emit logText(QStringLiteral("::addEnableText ") + text);
    m_enableTexts.append(QLatin1Char(',') + text);
}

void FileOperationsController::upgradeFiles()
{
    emit logText(QStringLiteral("::upgradeFiles"));
    if (!m_refusal.isEmpty())
        return;
    for (const QString &resource : userGuideResources)
        overWriteWithoutAsking(resource, InstallationLayout::userGuideFolder(m_workingPath));
    for (const QString &resource : replacementPlateResources)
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
    if (!m_refusal.isEmpty()) {
        emit logText(QStringLiteral("FAIL: nothing installed in ") + m_workingPath
                     + QStringLiteral(": ") + m_refusal);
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
    if (copyFromResource(m_workingPath, fileName, qrcPath)) {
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
    for (const QString &guide : withdrawnGuides)
        Platform::removeForReplacement(
            nativePath(InstallationLayout::userGuideFolder(m_workingPath) + guide));
    for (const QString &package : withdrawnPackages)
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
    QString name = filePath;
    name.remove(QStringLiteral(":/assets/UserManuals/"));
    name.remove(QStringLiteral(":/assets/PlateDefinitions/"));
    const QString target = destination + name;

    // A guide that is no longer shipped still takes the old release's file with it.
    if (!QFileInfo::exists(filePath)) {
        Platform::removeForReplacement(nativePath(target));
        return;
    }
    installFromResource(filePath, nativePath(target));
}

void FileOperationsController::removeFile(QString filePath)
{
    const QString path = nativePath(filePath);
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

bool FileOperationsController::copyFromResource(const QString &workingPath, const QString &fileName,
                                                const QString &qrcPath)
{
    qDebug() << workingPath << fileName << qrcPath;
    return installFromResource(qrcPath, nativePath(workingPath + fileName));
}

// The configuration file's steps, as the user whose file it is.
bool FileOperationsController::updateConfigFile()
{
    for (const QString &text : replacementEnableTexts)
        m_enableTexts.append(QLatin1Char(',') + text);
    ConfigFileUpdate update(run(), [this](const QString &message) { emit logText(message); });
    return update.run(m_enableTexts, withdrawnEnableTexts);
}
