#pragma once

#include <QtGlobal>

#include <sys/resource.h>

// For its lifetime, every write that would make any file of this process larger than maxBytes
// fails with "File too large", as on a full disk: a real failure in the middle of writing a file,
// after it was created. Keep the scope short; the test log cannot grow a file meanwhile either.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 maxBytes);
    ~FileSizeLimit();

    bool isValid() const { return m_valid; }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
    bool m_valid = false;
};
