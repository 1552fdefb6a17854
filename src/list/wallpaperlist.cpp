#include "list/wallpaperlist.h"

#include <algorithm>
#include <utility>

void CWallpaperList::SetCount(int count)
{
    m_Entries.resize(static_cast<size_t>(std::max(count, 0)));
}

void CWallpaperList::Add(const CWallpaperEntry& entry)
{
    m_Entries.push_back(entry);
}

void CWallpaperList::Add(CWallpaperEntry&& entry)
{
    m_Entries.push_back(std::move(entry));
}

void CWallpaperList::SetAtGrow(int index, const CWallpaperEntry& entry)
{
    if (index < 0)
        return;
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
    m_Entries.insert(m_Entries.begin() + index, entry);
}

void CWallpaperList::RemoveAt(int index, int count)
{
    long long n = GetCount();
    long long first = std::clamp<long long>(index, 0, n);
    long long last = std::clamp<long long>(static_cast<long long>(index) + count, first, n);
    m_Entries.erase(m_Entries.begin() + first, m_Entries.begin() + last);
}
