#pragma once

// The entries of a wallpaper list in display order, with the index of the
// current entry, the modified flag and the list file's path. Also used as a
// plain container of entries, where the three members play no part.

#include "list/wallpaperentry.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CWallpaperList {
public:
    CWallpaperList() = default;
    // A copy builds its own path index when it needs one.
    CWallpaperList(const CWallpaperList& other);
    CWallpaperList& operator=(const CWallpaperList& other);
    CWallpaperList(CWallpaperList&&) noexcept = default;
    CWallpaperList& operator=(CWallpaperList&&) noexcept = default;

    int GetCount() const { return static_cast<int>(m_Entries.size()); }
    // index must lie in 0 .. GetCount() - 1. Writable access may change the
    // entry's path, so it drops the path index.
    CWallpaperEntry& GetAt(int index)
    {
        m_PathIndex.reset();
        return m_Entries[static_cast<size_t>(index)];
    }
    const CWallpaperEntry& GetAt(int index) const { return m_Entries[static_cast<size_t>(index)]; }
    // New entries are default entries; a count of 0 (or less) empties the list.
    void SetCount(int count);
    // Room for count entries without moving them again.
    void Reserve(int count) { m_Entries.reserve(static_cast<size_t>(std::max(count, 0))); }
    void Add(const CWallpaperEntry& entry);
    void Add(CWallpaperEntry&& entry);
    // Adds all of them at the end; into an empty list they move without a
    // copy of any entry.
    void Append(std::vector<CWallpaperEntry>&& entries);
    // Grows the list with default entries first when index is past the end.
    void SetAtGrow(int index, const CWallpaperEntry& entry);
    // Moves the entries from index on one place back; past the end it grows
    // the list with default entries first.
    void InsertAt(int index, const CWallpaperEntry& entry);
    // Entries outside the list are ignored.
    void RemoveAt(int index, int count = 1);
    // Hands over all entries, leaving the list empty (m_Current, m_Modified
    // and m_FileName stay): for work that rearranges them by moving, whose
    // result comes back through Append.
    std::vector<CWallpaperEntry> TakeEntries();

    std::vector<CWallpaperEntry>::iterator begin()
    {
        m_PathIndex.reset();
        return m_Entries.begin();
    }
    std::vector<CWallpaperEntry>::iterator end()
    {
        m_PathIndex.reset();
        return m_Entries.end();
    }
    std::vector<CWallpaperEntry>::const_iterator begin() const { return m_Entries.begin(); }
    std::vector<CWallpaperEntry>::const_iterator end() const { return m_Entries.end(); }

    // The index of the first entry whose path names the same file as path
    // (list/pathkey.h), or -1. A hashed index of the paths is built at the
    // first search and kept up to date by Add, so adding thousands of files
    // to a long list stays linear; any other change drops it.
    int FindPath(std::string_view path) const;

    // Not kept in range by the list: its readers check it.
    int m_Current = 0;
    int m_Modified = 0;
    // Empty: the list has no file yet.
    std::string m_FileName;

private:
    using PathIndex = std::unordered_map<std::string, int>;
    void IndexLast();

    std::vector<CWallpaperEntry> m_Entries;
    // Normalised path -> first entry with it; null while not built.
    mutable std::unique_ptr<PathIndex> m_PathIndex;
};
