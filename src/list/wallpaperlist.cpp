/*
 * Holds a list's entries in a vector, together with a hash index from normalised path to position.
 * FindPath builds that index on demand, and both Add overloads extend it through IndexLast.
 * Operations that replace, resize or shift the vector reset the index, because its stored
 * positions would no longer match.
 */
#include "list/wallpaperlist.h"

#include "list/pathkey.h"

#include <algorithm>
#include <utility>

CWallpaperList::CWallpaperList(const CWallpaperList& other)
    : m_Current(other.m_Current), m_Modified(other.m_Modified), m_FileName(other.m_FileName),
      m_Entries(other.m_Entries)
{}

CWallpaperList& CWallpaperList::operator=(const CWallpaperList& other)
{
    if (this != &other) {
        m_Current = other.m_Current;
        m_Modified = other.m_Modified;
        m_FileName = other.m_FileName;
        m_Entries = other.m_Entries;
        // The old index describes the entries just replaced; kept, it would send FindPath to wrong
        // positions.
        m_PathIndex.reset();
    }
    return *this;
}

int CWallpaperList::FindPath(std::string_view path) const
{
    if (!m_PathIndex) {
        auto index = std::make_unique<PathIndex>();
        index->reserve(m_Entries.size());
        for (size_t i = 0; i < m_Entries.size(); ++i)
            index->emplace(NormalisePath(m_Entries[i].m_Path), static_cast<int>(i));
        // Stored only once complete: if filling it throws, the pointer stays null and the next
        // search starts afresh.
        m_PathIndex = std::move(index);
    }
    const auto it = IsNormalPath(path) ? m_PathIndex->find(std::string(path))
                                       : m_PathIndex->find(NormalisePath(path));
    return it == m_PathIndex->end() ? -1 : it->second;
}

void CWallpaperList::IndexLast()
{
    // emplace keeps an earlier entry with the same path: the first one wins.
    if (m_PathIndex)
        m_PathIndex->emplace(NormalisePath(m_Entries.back().m_Path), GetCount() - 1);
}

void CWallpaperList::SetCount(int count)
{
    m_PathIndex.reset();
    // A negative count cast straight to size_t would become a huge size.
    m_Entries.resize(static_cast<size_t>(std::max(count, 0)));
}

void CWallpaperList::Add(const CWallpaperEntry& entry)
{
    m_Entries.push_back(entry);
    IndexLast();
}

void CWallpaperList::Add(CWallpaperEntry&& entry)
{
    m_Entries.push_back(std::move(entry));
    IndexLast();
}

void CWallpaperList::Append(std::vector<CWallpaperEntry>&& entries)
{
    if (m_Entries.empty()) {
        // A search of the empty list may have left an index that is built but empty; kept, it
        // would hide the new entries.
        m_PathIndex.reset();
        m_Entries = std::move(entries);
        entries.clear();
        return;
    }
    m_Entries.reserve(m_Entries.size() + entries.size());
    for (CWallpaperEntry& e : entries)
        Add(std::move(e));
    entries.clear();
}

std::vector<CWallpaperEntry> CWallpaperList::TakeEntries()
{
    m_PathIndex.reset();
    std::vector<CWallpaperEntry> entries = std::move(m_Entries);
    m_Entries.clear();
    return entries;
}

void CWallpaperList::SetAtGrow(int index, const CWallpaperEntry& entry)
{
    if (index < 0)
        return;
    m_PathIndex.reset();
    // With 3 entries and index 5, SetCount(6) adds default entries at 3, 4 and 5, and the last is
    // then overwritten.
    if (index >= GetCount())
        SetCount(index + 1);
    m_Entries[static_cast<size_t>(index)] = entry;
}

void CWallpaperList::InsertAt(int index, const CWallpaperEntry& entry)
{
    if (index < 0)
        return;
    if (index >= GetCount()) {
        SetAtGrow(index, entry);
        return;
    }
    m_PathIndex.reset();
    m_Entries.insert(m_Entries.begin() + index, entry);
}

void CWallpaperList::RemoveAt(int index, int count)
{
    m_PathIndex.reset();
    // The wider type keeps index + count from overflowing int. With 5 entries, index -1 and count
    // 3 give the range 0 to 2, so two entries go; a negative count gives an empty range.
    long long n = GetCount();
    long long first = std::clamp<long long>(index, 0, n);
    long long last = std::clamp<long long>(static_cast<long long>(index) + count, first, n);
    m_Entries.erase(m_Entries.begin() + first, m_Entries.begin() + last);
}
