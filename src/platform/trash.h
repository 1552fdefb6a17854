#pragma once

// The freedesktop trash that every Linux file manager shares, through GIO:
// a file in the home file system goes to $XDG_DATA_HOME/Trash, a file on
// another disk (a USB stick, a second disk) to that disk's own
// $topdir/.Trash-$uid, each with the info file a file manager needs to put
// it back.

#include <functional>
#include <string>

namespace platform {

enum class TrashResult {
    Trashed,
    // There was no file (any more): nothing to do, nothing lost.
    Gone,
    // The file's file system keeps no trash (a system mount, a file system
    // without a writable top folder): only a permanent delete can remove it.
    NoTrash,
    // The file stays where it was; the error says why.
    Failed,
};

// Moves the file (or folder, or link itself) at path to the trash of its disk.
TrashResult MoveToTrash(const std::string& path, std::string* error = nullptr);

// Removes the file for good. True when it is gone, also when there was none.
bool DeletePermanently(const std::string& path, std::string* error = nullptr);

// Tests put a stand-in for the trash here; an empty function restores GIO.
using TrashFunction = std::function<TrashResult(const std::string& path, std::string* error)>;
void SetTrashFunctionForTests(TrashFunction trash);

} // namespace platform
