#pragma once

// The user's trash as the freedesktop desktops share it: the file goes to
// $XDG_DATA_HOME/Trash/files under a free name, and info/NAME.trashinfo
// records where it came from and when, so a file manager can restore it.
// Only the home trash: a file on another file system is refused rather than
// copied, because a copy-and-delete is not the cheap, undoable move the user
// expects.

#include <string>
#include <string_view>

namespace platform {

// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::string HomeTrashDir();

// Moves the file (or folder, or link itself) at path into the home trash.
// False, with a reason when error is given, when the file stayed where it
// was; nothing is left behind in the trash then.
bool MoveToTrash(const std::string& path, std::string* error = nullptr);

// A path as the trash info file's Path= key holds it: every byte but
// letters, digits, "-", "_", ".", "~" and "/" as %XX.
std::string TrashPathEncode(std::string_view path);

} // namespace platform
