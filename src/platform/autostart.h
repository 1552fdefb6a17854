#pragma once

// Starting the program when the user logs in, through the freedesktop
// autostart folder: $XDG_CONFIG_HOME/autostart/tavrel32.desktop, which
// every desktop session reads.

#include <string>

namespace platform {

// The entry's path; ~/.config stands in for an unset XDG_CONFIG_HOME.
std::string AutostartFilePath();

// The entry exists and is not switched off (Hidden=true, or
// X-GNOME-Autostart-enabled=false, as session settings dialogs leave it).
bool IsAutostartEnabled();

// On: writes the entry, starting `programPath`, atomically. Off: removes it.
// False with a reason when the folder or file could not be written.
bool SetAutostart(bool on, const std::string& programPath, std::string* error = nullptr);

// `path` as one argument of an Exec line: quoted when it holds anything
// but plain characters, with the escapes both quoting levels need.
std::string ExecArgument(const std::string& path);

} // namespace platform
