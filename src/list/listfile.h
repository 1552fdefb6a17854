#pragma once

// The wallpaper list file: a text file whose first line is "@Version=1.1"
// and whose every further line is one entry, nine decimal numbers each
// followed by one blank, then the path to the end of the line:
//
//   width height size bpp tileMode bkColor useDefaultBkColor imageType shown path
//
// Lines end in CR LF on disk, as the format has always had them, so list
// files move between systems; the reader takes LF alone as well. Files of
// the older format have no version line and no "shown" number.

#include "list/wallpaperlist.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

inline constexpr char kListVersionLine[] = "@Version=1.1";

// The answers of the missing-file question. Closing the question without an
// answer gives kMissingClosed, which counts as kMissingLeave.
enum : int {
    kMissingClosed = 2,
    kMissingLeave = 10,
    kMissingLeaveAll = 11,
    kMissingRemove = 12,
    kMissingRemoveAll = 13,
};

// The reader's ties to the user interface and the desktop, which this
// library does not know.
struct ListReadHooks {
    // Asked for each entry whose file is gone, with its path; returns one of
    // the answers above. Unset: every missing file is left in the list.
    std::function<int(const std::string& path)> askMissing;
    // The path of the desktop's current wallpaper, asked once after reading;
    // the last entry with that path (list/pathkey.h) becomes current.
    // Unset: the current entry stays as it was.
    std::function<std::string()> desktopWallpaper;
};

enum class ListReadResult {
    Read,
    CannotOpen,
    // Neither the version line nor one line that is an entry: some other
    // file, perhaps chosen through "All Files". (An empty file, or one that
    // holds only a UTF-8 byte-order mark, is an empty list.)
    NotAList,
};

class ListReadAhead;

// Appends the file's entries to the list; never empties it first. A missing
// file sets m_Modified whatever the answer. dontTest keeps every entry
// without looking for its file. Unless the result is Read, the list is
// unchanged and nothing was asked. With a read ahead of the same file and
// the same dontTest, what it read is taken when the file has not changed
// since; the questions are asked here all the same.
ListReadResult ReadListFile(CWallpaperList& list, const std::string& path, bool dontTest,
                            const ListReadHooks& hooks = {}, ListReadAhead* ahead = nullptr);

// A list file read, parsed and its files looked for on a thread of its own,
// while the program does other work: ReadListFile takes the outcome. The
// destructor ends a read that nobody took and waits for its thread.
class ListReadAhead {
public:
    ListReadAhead(std::string path, bool dontTest);
    ~ListReadAhead();
    ListReadAhead(const ListReadAhead&) = delete;
    ListReadAhead& operator=(const ListReadAhead&) = delete;

private:
    friend ListReadResult ReadListFile(CWallpaperList&, const std::string&, bool,
                                       const ListReadHooks&, ListReadAhead*);
    struct Work;
    std::unique_ptr<Work> m_Work;
};
// The same for the contents of a list file already in memory.
void ReadListText(CWallpaperList& list, std::string_view text, bool dontTest,
                  const ListReadHooks& hooks = {});

// The file's contents for the list, as WriteListFile stores them.
std::string FormatListFile(const CWallpaperList& list);
// Stores the list at its m_FileName, atomically: the file is either the old
// one or the new one after any failure. An existing file keeps its mode and
// group; a symbolic link stays a link and its target is replaced; a
// write-protected file is refused. Temporary files that an interrupted save
// of the same list left beside it are removed. Returns false (with a reason
// when error is given) when nothing was stored.
bool WriteListFile(const CWallpaperList& list, std::string* error = nullptr);

struct DefaultListPath {
    // Empty when the settings name no file: start with an unnamed list.
    std::string path;
    // True when the path came from the DataFile setting (even an empty one),
    // false for the per-user file in the program's data folder.
    bool fromSettings = false;
};
DefaultListPath GetDefaultListPath();
