#pragma once

// The disk scanner's walk: every folder below a start folder, depth first,
// reporting each folder it enters and each name that matches one of a list
// of wildcard patterns. Plain C++ on file descriptors, so it can run on a
// thread of its own.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// 0 = go on, 1 = stop. Cleared at the start of every scan; set only when the
// user confirms that the scan is to stop. Read by the walk's thread.
extern std::atomic<int> g_StopScan;

enum : int {
    kScanItemFolder = 0, // a folder is about to be searched
    kScanItemFile = 1,   // a name matched a pattern
};

// The folder entry a report is about, as the listing gave it.
struct ScanDirEntry {
    std::string_view name;
    bool isFolder = false;
};

using ScanItemProc =
    std::function<void(int kind, const std::string& path, const ScanDirEntry& entry)>;
// Asked between any two entries; false ends the walk.
using ScanYieldProc = std::function<bool()>;

// Walks start and everything below it: a folder's subfolders, each walked
// whole, come before its own matches, and the matches come pattern by
// pattern. Symbolic links to folders are never followed, other mounted file
// systems are never entered, and /proc, /sys and /dev are never walked. A
// folder that cannot be read contributes nothing. Only a few dozen folders
// are open at any time, however deep the tree. Paths are the bytes of the
// file system, with one "/" between parts. Returns false when yield asked
// to stop.
bool ScanDirectory(std::string start, std::string patterns, const ScanItemProc& item,
                   const ScanYieldProc& yield);

// The patterns of a ";"-separated list, blanks around each trimmed, empty
// ones left out, in their order.
std::vector<std::string> SplitScanPatterns(std::string_view patterns);

// "*" any run of bytes, "?" any one byte, everything else itself with ASCII
// letters compared without regard to case. Bytes that are not ASCII are
// compared as they are, so a name that is not UTF-8 matches too.
bool MatchWildcard(std::string_view pattern, std::string_view name);

// The scan's yield procedure: the interface thread pumps its own messages
// while the walk runs beside it, so all that is left here is the stop flag.
bool ScanPumpMessages();

// Whether two folders lie on the same mounted file system (not merely the
// same device: a bind mount is a mount of its own).
bool SameMountedFileSystem(const std::string& a, const std::string& b);

// The patterns of the picture types beyond BMP, JPEG, PNG and GIF.
constexpr char kNewerPicturePatterns[] = "*.webp;*.svg;*.svgz;*.avif;*.jxl;*.heic;*.heif;*.hif";

// The patterns the type boxes stand for, in the order they are searched,
// followed by the newer types' whenever a box is ticked.
std::string TypePatterns(bool bmp, bool jpg, bool png, bool gif);
