#pragma once

// The list commands' work on the entries, without the window: adding files
// with the duplicate test, removing, moving a selection as one block,
// sorting and refreshing. The window turns the results into rows, messages
// and the modified flag's consequences.

#include "list/wallpaperlist.h"

#include <string>
#include <string_view>
#include <vector>

// The files one command could not take, for the one message at its end.
struct RejectedFiles {
    // The message names at most this many files and counts the others.
    static constexpr int kNamed = 9;

    int count = 0;
    // "\n" and the full path of each of the first kNamed files, in the
    // order they were examined.
    std::string names;

    void Add(const std::string& path);
};

enum class AddResult {
    Duplicate, // already in the list (the same normalised path): nothing changed
    Added,
    Rejected, // not an image whose facts can be read: the list is marked modified
};

// The index of the first entry whose path names the same file as path
// (list/pathkey.h: the normalised absolute paths equal byte for byte); -1
// when there is none. The duplicate test of every command that adds files.
// Searches a hashed index of the list, so it costs the same on a long list.
int FindEntryByPath(const CWallpaperList& list, std::string_view path);

// Every entry whose path names the same file as path, ascending: the rows
// a list shows as the current wallpaper. Reads a long list on several
// threads.
std::vector<int> FindEntriesByPath(const CWallpaperList& list, std::string_view path);

// Appends the file as a new entry, under its normalised path, at the end of
// the list unless an entry has the same path. Every file that is not a
// duplicate marks the list modified, also one that is rejected. A path with
// a line feed or carriage return is rejected: the list file keeps one entry
// a line and could not store it.
AddResult AddEntryFromPath(CWallpaperList& list, const std::string& path, RejectedFiles& rejected);

// Which message: adding files speaks of "Windows BMP" files, a refresh of
// "image" files.
enum class RejectedWording { Adding, Refresh };
// Empty when nothing was rejected.
std::string FormatRejectedMessage(const RejectedFiles& rejected, RejectedWording wording);

// The selected row indexes ascending, duplicates and indexes outside the
// list dropped.
std::vector<int> CleanSelection(const std::vector<int>& selected, int count);

// Drops the selected entries, keeping the others in order, and marks the
// list modified. Returns the first selected index, or -1 when nothing was
// selected (and nothing changed).
int RemoveEntries(CWallpaperList& list, const std::vector<int>& selected);
// The entries that are not selected, in order: what stays after Remove.
std::vector<CWallpaperEntry> EntriesNotSelected(const CWallpaperList& list,
                                                const std::vector<int>& selected);
// Replaces all entries, leaving m_Current, m_Modified and m_FileName alone.
void SetEntries(CWallpaperList& list, std::vector<CWallpaperEntry> entries);

// Moves the selected entries one place up or down as one block that keeps
// their order, whatever gaps lay between them, and marks the list modified
// even when the block could not move. Returns the block's first index, or -1
// when nothing was selected (and nothing changed).
int MoveEntries(CWallpaperList& list, const std::vector<int>& selected, bool up);

// Byte compare with A-Z folded to a-z, as the C runtime's _stricmp: <0, 0, >0.
int CompareNoCase(std::string_view a, std::string_view b);

enum class SortKey { FullPath, FileName };
// Entries whose keys compare equal keep their order. Marks the list modified.
void SortEntries(CWallpaperList& list, SortKey key, bool descending);

// Reads every entry's file again and drops the entries whose facts can no
// longer be read. Each entry is built afresh from its path: the facts, the
// display options (tile mode and colour, back to the defaults) and the
// rotation's shown flag. Always marks the list modified.
RejectedFiles RefreshEntries(CWallpaperList& list);

// The folder part of a path for the choosers' start folders: "/a/b.bmp"
// gives "/a", "/b.bmp" gives "/", a name without a slash gives "".
std::string FolderOfPath(const std::string& path);
