// Preloaded into a test process (LD_PRELOAD) to make reading one file fail as a failing disk does:
// read() hands out the bytes up to a given offset, then fails with EIO. The file and the offset are
// named by $PLATEIMPORTER_FAILING_READ as "<canonical path>:<offset>", read on every call, so the
// test can name a file it creates after it started.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

extern "C" ssize_t read(int fd, void *buffer, size_t count)
{
    using Read = ssize_t (*)(int, void *, size_t);
    static const Read realRead = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));

    const char *failing = std::getenv("PLATEIMPORTER_FAILING_READ");
    const char *colon = failing ? std::strrchr(failing, ':') : nullptr;
    if (colon) {
        char link[64];
        char target[PATH_MAX];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t length = readlink(link, target, sizeof target);
        if (length == colon - failing && std::memcmp(target, failing, size_t(length)) == 0) {
            const off_t limit = std::atoll(colon + 1);
            const off_t at = lseek(fd, 0, SEEK_CUR);
            if (at >= limit) {
                errno = EIO;
                return -1;
            }
            if (off_t(count) > limit - at)
                count = size_t(limit - at);
        }
    }
    return realRead(fd, buffer, count);
}
