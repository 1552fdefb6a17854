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
    struct stat st{};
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

std::string RuntimeDir()
{
    if (const char* v = std::getenv("XDG_RUNTIME_DIR"); v && v[0] == '/')
        return v;
    // A shared temporary folder: use our folder only when it really is ours.
    std::string d = TempDir() + "/tavrel32-" + std::to_string(geteuid());
    mkdir(d.c_str(), 0700);
    struct stat st{};
    if (lstat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
        (st.st_mode & 077) == 0)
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
