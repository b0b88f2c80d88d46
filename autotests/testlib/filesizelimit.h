#pragma once

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

// For its lifetime, every write that would make any file of this process larger than maxBytes
// fails with "File too large", as on a full disk: a real failure in the middle of writing a file,
// after it was created. Keep the scope short; the test log cannot grow a file meanwhile either.
// Windows has no such limit; there the object is never valid.
class FileSizeLimit
{
public:
#ifdef Q_OS_WIN
    static constexpr bool supported = false;
#else
    static constexpr bool supported = true;
#endif

    explicit FileSizeLimit(qint64 maxBytes);
    ~FileSizeLimit();

    bool isValid() const
    {
        return m_valid;
    }

private:
#ifndef Q_OS_WIN
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
#endif
    bool m_valid = false;
};

#define SKIP_WITHOUT_FILE_SIZE_LIMIT()                                                             \
    do {                                                                                           \
        if (!FileSizeLimit::supported)                                                             \
            QSKIP("This system cannot make a write fail midway by a file size limit");             \
    } while (false)
