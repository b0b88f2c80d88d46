#pragma once

#include "platform/runcontext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct PlateNamesRewrite;

// The last step of a run: the "PlateNames=" line of the configuration file rewritten, as the user
// whose file it is (platform/deskuser.h). The file is located, read, rewritten and replaced in one
// go, as that user; the steps' log lines are handed on only when the steps are done and the
// process is its own user again, since the update log is this process's file and another user's
// token may be refused it.
class ConfigFileUpdate
{
public:
    using Log = std::function<void(const QString &message)>;

    ConfigFileUpdate(const Platform::RunContext &run, Log log);

    // queuedEnableTexts each with a leading ",", as the controller queues them. True when the file
    // was rewritten.
    bool run(const QStringList &queuedEnableTexts, const QStringList &withdrawnEnableTexts);

private:
    bool updateFile(const QString &located);
    bool makeWritable(const QString &path);
    bool read(const QString &path, QByteArray *content);
    bool rewrite(QByteArray content, PlateNamesRewrite *rewrite);
    bool replace(const QString &path, const PlateNamesRewrite &rewrite);
    // For the file steps: held back until they are done.
    void log(const QString &message) { m_heldBack.append(message); }

    const Platform::RunContext &m_run;
    Log m_log;
    QStringList m_queued;
    QStringList m_withdrawn;
    QStringList m_heldBack;
};
