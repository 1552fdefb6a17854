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
        list.Add(found);
        list.m_Modified = 1;
        if (!list.GetAt(list.GetCount() - 1).IsInfoKnown()) {
            list.RemoveAt(list.GetCount() - 1, 1);
            continue;
        }
        ++added;
    }
    return added;
}
