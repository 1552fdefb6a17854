#include "scan/scanmerge.h"

#include "list/listedit.h"

int MergeScanResults(CWallpaperList& list, const CWallpaperList& results,
                     const std::function<void(int)>& progress)
{
    int added = 0;
    for (int i = 0; i < results.GetCount(); ++i) {
        if (progress)
            progress(i);
        const CWallpaperEntry& found = results.GetAt(i);
        if (FindEntryByPath(list, found.m_Path) >= 0)
            continue;
        list.m_Modified = 1;
        // Decided before the entry goes in: taking one out again (or any
        // writable access) would drop the list's path index, and every
        // later lookup would rebuild it.
        if (!found.IsInfoKnown() || HasLineBreak(found.m_Path))
            continue;
        list.Add(found);
        ++added;
    }
    return added;
}
