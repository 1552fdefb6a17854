#pragma once

#include <string>

namespace platform {

// $XDG_CONFIG_HOME/tavrel32 (the settings store), created 0700 when missing.
std::string ConfigDir();
// $XDG_DATA_HOME/tavrel32, created 0700 when missing: the program's own
// folder for the default list file and the temporary wallpaper bitmaps.
std::string DataDir();
// A per-user folder for sockets and locks: $XDG_RUNTIME_DIR (made 0700
// when it is missing), a 0700 folder of ours inside it when it is shared or
// another user's, or a 0700 folder of ours under the temporary folder when
// it is not set or cannot be used.
std::string RuntimeDir();
// $TMPDIR or /tmp.
std::string TempDir();
// The login name of the effective user id; empty when it cannot be found.
std::string UserName();
// Creates a folder and its parents with mode 0700 where they are missing.
bool MakeDirs(const std::string& path);

} // namespace platform
