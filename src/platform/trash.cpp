#include "platform/trash.h"

#include "platform/paths.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::string Reason(int err)
{
    if (err == EXDEV)
        return "it lies on another file system than the trash folder";
    return std::strerror(err);
}

bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// "a.bmp", "a.2.bmp", "a.3.bmp", ...: the extension stays last so a file
// manager still knows the type of the trashed file.
std::string Candidate(const std::string& name, int n)
{
    if (n == 1)
        return name;
    const size_t dot = name.rfind('.');
    const std::string suffix = "." + std::to_string(n);
    if (dot == std::string::npos || dot == 0)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

// The info file's name is the trash name plus ".trashinfo" and must fit
// the file system's name limit.
std::string FitName(std::string name)
{
    constexpr size_t kMax = NAME_MAX - sizeof ".trashinfo" - 8;
    if (name.size() > kMax)
        name.erase(0, name.size() - kMax);
    return name;
}

std::string Now()
{
    char buf[32];
    time_t t = time(nullptr);
    struct tm tm {};
    localtime_r(&t, &tm);
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

} // namespace

std::string HomeTrashDir()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share/Trash";
}

std::string TrashPathEncode(std::string_view path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
                           c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool MoveToTrash(const std::string& given, std::string* error)
{
    if (given.empty())
        return Fail(error, "no file name");
    std::string path = given;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return Fail(error, Reason(errno));
        path = std::string(cwd) + "/" + path;
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();

    struct stat st {};
    if (lstat(path.c_str(), &st) != 0)
        return Fail(error, Reason(errno));

    const std::string trash = HomeTrashDir();
    const std::string files = trash + "/files";
    const std::string info = trash + "/info";
    if (!MakeDirs(files) || !MakeDirs(info))
        return Fail(error, "the trash folder " + trash + " cannot be made: " + Reason(errno));

    // Refused before anything is written: a rename cannot cross file systems.
    struct stat trashSt {};
    if (stat(files.c_str(), &trashSt) == 0 && trashSt.st_dev != st.st_dev)
        return Fail(error, Reason(EXDEV));

    const std::string base = FitName(path.substr(path.rfind('/') + 1));
    const std::string body =
        "[Trash Info]\nPath=" + TrashPathEncode(path) + "\nDeletionDate=" + Now() + "\n";
    for (int n = 1; n < 10000; ++n) {
        const std::string name = Candidate(base, n);
        const std::string infoPath = info + "/" + name + ".trashinfo";
        // The info file is made first and exclusively: it reserves the name
        // against another program trashing a file of the same name.
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return Fail(error, "the trash entry cannot be written: " + Reason(errno));
        }
        const bool written = WriteAll(fd, body) && fsync(fd) == 0;
        const int writeErr = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.c_str());
            return Fail(error, "the trash entry cannot be written: " + Reason(writeErr));
        }
        const std::string target = files + "/" + name;
        struct stat existing {};
        if (lstat(target.c_str(), &existing) == 0) {
            // A leftover without its info file: keep it, take the next name.
            ::unlink(infoPath.c_str());
            continue;
        }
        if (::rename(path.c_str(), target.c_str()) != 0) {
            const int err = errno;
            ::unlink(infoPath.c_str());
            return Fail(error, Reason(err));
        }
        return true;
    }
    return Fail(error, "no free name in the trash folder");
}

} // namespace platform
