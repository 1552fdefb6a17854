#pragma once

#include <string>

// Version and platform of the running system, in the numbers the program's
// version tests use: major x 100 + minor (400 and above: a current desktop
// with tray, desktop icons and owner-drawn menus) and the platform id
// (0 a 16-bit system, 1 single-user, 2 multi-user with a logon screen).
// Linux reports its kernel version (at least 400) and platform 2.
int GetOsVersion();
int GetOsPlatform();

namespace platform {

// Tests replace the reported values to reach the branches for older
// systems; a negative value removes the override.
void SetOsVersionOverride(int version);
void SetOsPlatformOverride(int platformId);

// The system's name and kernel version, for the About box
// ("Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64").
std::string OsPrettyName();
std::string KernelRelease();

} // namespace platform
