/*
 * Reports the running system's version, platform id and display names from uname and the
 * os-release files. The version and platform queries consult two process-wide overrides first; the
 * name queries ignore them.
 */
#include "platform/osinfo.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>

namespace {
int g_VersionOverride = -1;
int g_PlatformOverride = -1;
} // namespace

int GetOsVersion()
{
    if (g_VersionOverride >= 0)
        return g_VersionOverride;
    utsname u{};
    if (uname(&u) != 0)
        return 0;
    int major = 0, minor = 0;
    // Release "6.1.0-18-amd64" scans as 6 and 1, giving 601; a major number alone leaves minor at
    // 0.
    if (std::sscanf(u.release, "%d.%d", &major, &minor) < 1)
        return 0;
    // The program only asks "400 or later?"; every kernel it can run on is.
    const int v = major * 100 + (minor > 99 ? 99 : minor);
    // The cap on minor keeps 4.120 at 499, below 5.0; 3.10 gives 310 and is raised to 400.
    return v < 400 ? 400 : v;
}

int GetOsPlatform()
{
    return g_PlatformOverride >= 0 ? g_PlatformOverride : 2;
}

namespace platform {

void SetOsVersionOverride(int version) { g_VersionOverride = version; }
void SetOsPlatformOverride(int platformId) { g_PlatformOverride = platformId; }

std::string OsPrettyName()
{
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("PRETTY_NAME=", 0) != 0)
                continue;
            std::string v = line.substr(12);
            // The size test stops a lone quote from matching itself as both ends.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return v;
        }
    }
    utsname u{};
    return uname(&u) == 0 ? std::string(u.sysname) : std::string("Linux");
}

std::string KernelRelease()
{
    utsname u{};
    return uname(&u) == 0 ? std::string(u.release) : std::string();
}

} // namespace platform
