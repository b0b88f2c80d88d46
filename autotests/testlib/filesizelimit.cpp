/*
 * Lowers the process's file size limit for the object's lifetime and then puts back the limit and
 * the signal handler.
 */
#include "filesizelimit.h"

#include <csignal>

#ifdef Q_OS_WIN
FileSizeLimit::FileSizeLimit(qint64) { }
FileSizeLimit::~FileSizeLimit() { }
#else
FileSizeLimit::FileSizeLimit(qint64 maxBytes)
{
    if (getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
        return;
    // Without this the kernel ends the process instead of failing the write.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (m_previousHandler == SIG_ERR)
        return;
    rlimit limit = m_previous;
    // Only the soft limit changes; an ordinary process could not raise a lowered hard limit again.
    limit.rlim_cur = rlim_t(maxBytes);
    m_valid = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!m_valid)
        std::signal(SIGXFSZ, m_previousHandler);
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_valid)
        return;
    // The limit goes first: SIGXFSZ must stay ignored while it holds.
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}
#endif
