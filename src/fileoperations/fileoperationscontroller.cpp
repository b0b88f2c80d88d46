#include "fileoperationscontroller.h"

#include <QTimer>

// Placeholder: the queue, copy engine and configuration update come next.

FileOperationsController::FileOperationsController(QObject *parent)
    : QObject(parent)
    , m_uiTimer(new QTimer(this))
{
    m_uiTimer->setSingleShot(true);
    m_uiTimer->setInterval(300);
    connect(m_uiTimer, &QTimer::timeout, this, &FileOperationsController::uiTimerTimeout);
}

FileOperationsController::~FileOperationsController()
{
    m_uiTimer->stop();
}

QString FileOperationsController::currentFile() { return {}; }
void FileOperationsController::addFile(QString, QString) { }
void FileOperationsController::incrementCurrFile() { }
void FileOperationsController::setWorkingPath(QString) { }
void FileOperationsController::addEnableText(QString) { }
void FileOperationsController::upgradeFiles() { }
void FileOperationsController::setProgress(double) { }
void FileOperationsController::setCurrentOperation(int) { }
void FileOperationsController::setTotalOperations(int) { }
void FileOperationsController::beginNextFileCopy() { }
void FileOperationsController::doNextFileCopy() { }
void FileOperationsController::duplicateFileOperation(bool) { }
void FileOperationsController::doFinalOperation() { }
void FileOperationsController::uiTimerTimeout() { }
void FileOperationsController::overWriteWithoutAsking(QString, QString) { }
void FileOperationsController::removeFile(QString) { }
