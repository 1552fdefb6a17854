#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {

namespace {

std::string HomeDir()
{
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

std::string XdgDir(const char* var, const char* fallback)
{
    const char* v = std::getenv(var);
    // XDG base directories must be absolute; a relative value is ignored.
    if (v && v[0] == '/')
        return v;
    return HomeDir() + fallback;
}

} // namespace

bool MakeDirs(const std::string& path)
{
    if (path.empty())
        return false;
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        cur = path.substr(0, pos);
        if (cur.empty())
            continue;
        if (mkdir(cur.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ConfigDir()
{
    std::string d = XdgDir("XDG_CONFIG_HOME", "/.config") + "/tavrel32";
    MakeDirs(d);
    return d;
}

std::string DataDir()
{
    std::string d = XdgDir("XDG_DATA_HOME", "/.local/share") + "/tavrel32";
    MakeDirs(d);
    return d;
}

namespace {

// A folder only this user can reach: made 0700 when missing, and taken only
// when it is a real folder (no link) of ours that nobody else may enter.
bool PrivateFolder(const std::string& d)
{
    mkdir(d.c_str(), 0700);
    struct stat st {};
    return lstat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

std::string RuntimeDir()
{
    const std::string ours = "/tavrel32-" + std::to_string(geteuid());
    if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && v[0] == '/') {
        const std::string d = v;
        struct stat st {};
        // A session that names a folder it never made: made here, private.
        if (stat(d.c_str(), &st) != 0 && errno == ENOENT && MakeDirs(d))
            stat(d.c_str(), &st);
        // Our own folder, where nobody else can put a file: used as it is.
        if (S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0)
            return d;
        // A shared folder (mode 1777) or another user's: only through a
        // folder of ours inside it, so nobody else's socket or lock counts.
        if (S_ISDIR(st.st_mode) && PrivateFolder(d + ours))
            return d + ours;
    }
    // No usable runtime folder: ours under the temporary folder.
    if (std::string d = TempDir() + ours; PrivateFolder(d))
        return d;
    return DataDir();
}

std::string TempDir()
{
    if (const char* v = std::getenv("TMPDIR"); v && v[0] == '/')
        return v;
    return "/tmp";
}

std::string UserName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return pw->pw_name;
    return {};
}

} // namespace platform
