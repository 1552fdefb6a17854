#include "scan/scanmerge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CWallpaperEntry Known(const std::string& path)
{
    return CWallpaperEntry(path, 4, 2, 78, 24, kTileDefault, 0, 1, kImageTypeBmp, 0);
}

// The list file keeps one entry a line: a found file whose name holds a
// line break would be saved as two lines and lost, so the merge never takes
// it, whatever facts the scan gave it.
TEST(ScanMerge, PathsWithLineBreaksAreNeverMerged)
{
    CWallpaperList list;
    list.Add(Known("/had.bmp"));
    CWallpaperList found;
    for (const char* path : {"/a.bmp", "/two\nlines.bmp", "/cr\r.bmp", "/crlf\r\n.bmp",
                             "/end.bmp\n", "/had.bmp", "/b.bmp", "/a.bmp"})
        found.Add(Known(path));
    found.Add(CWallpaperEntry("/unknown.bmp"));

    EXPECT_EQ(MergeScanResults(list, found), 2);
    std::vector<std::string> paths;
    for (const CWallpaperEntry& e : list)
        paths.push_back(e.m_Path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/had.bmp", "/a.bmp", "/b.bmp"}));
    EXPECT_EQ(list.m_Modified, 1);
}

} // namespace
