#pragma once

// Files named by outside input (a list, a picture, the settings file) are
// read only when they are regular files. A FIFO without a writer, a device
// or a link to one would otherwise block the open or the reads for good:
// the file is opened without blocking, checked with fstat, and only then
// read.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace platform {

// What is at a path, as the callers tell it apart.
enum class FileKind { Missing, Regular, Folder, Other };

// A read-only descriptor (close-on-exec, blocking again) of the regular
// file at path, or -1 with errno: EISDIR for a folder, EINVAL for anything
// else that is not a regular file (a FIFO, a device, a socket). st, when
// given, receives the file's status.
inline int OpenRegularFile(const std::string& path, struct stat* st = nullptr)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket cannot be opened at all.
        if (errno == ENXIO)
            errno = EINVAL;
        return -1;
    }
    struct stat own {};
    struct stat& s = st ? *st : own;
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        const int err = S_ISDIR(s.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The same as a stdio stream opened "rb".
inline FILE* OpenRegularStream(const std::string& path, struct stat* st = nullptr)
{
    const int fd = OpenRegularFile(path, st);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

// What the path names, links followed; never opens it. A socket, which
// cannot be opened at all, is Other like a FIFO.
inline FileKind KindOfFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return FileKind::Missing;
    if (S_ISREG(st.st_mode))
        return FileKind::Regular;
    return S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::Other;
}

} // namespace platform
