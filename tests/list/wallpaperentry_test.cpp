#include "imagefixtures.h"
#include "list/imageprobe.h"
#include "list/wallpaperentry.h"
#include "list/wallpaperlist.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

struct ProbeCase {
    const char* name; // the file name: the extension must not matter
    std::string bytes;
    int type, width, height, size, bpp;
};

std::vector<ProbeCase> ProbeCases()
{
    return {
        {"bitmap.jpg", fixtures::BmpHeader(640, 480, 8, 308278), kImageTypeBmp, 640, 480, 308278,
         8},
        {"topdown.bmp", fixtures::BmpHeader(32, -16, 24, 1590), kImageTypeBmp, 32, -16, 1590, 24},
        // Every header size the format has known reads its own fields; the
        // palette a 12-byte header is followed by must not count as sizes.
        {"core.bmp", fixtures::BmpHeaderOfSize(12, 127, 64, 8, 9000) + std::string(3 * 256, '\x7f'),
         kImageTypeBmp, 127, 64, 9000, 8},
        {"os2v2short.bmp", fixtures::BmpHeaderOfSize(16, 127, 64, 8, 9000), kImageTypeBmp, 127, 64,
         9000, 8},
        {"os2v2.bmp", fixtures::BmpHeaderOfSize(64, 127, 64, 4, 5000), kImageTypeBmp, 127, 64, 5000,
         4},
        // A BMP around a PNG or JPEG leaves its depth 0: unknown, so adding
        // it is refused with the usual message rather than the entry being
        // written with a depth the list reader drops.
        {"rgb24png.bmp", fixtures::BmpHeaderOfSize(40, 127, 64, 0, 6000, 5), kImageTypeBmp, 127, 64,
         6000, -1},
        {"picture.bmp", fixtures::Gif1x1(), kImageTypeGif, 1, 1, 1, 8},
        // Short of a whole info header: not a BMP, and nothing else either.
        {"short.bmp", fixtures::BmpHeader(640, 480, 8, 308278).substr(0, 53), kImageTypeUnknown, -1,
         -1, -1, -1},
        {"gray.jpg", fixtures::Jpeg(20, 10, true), kImageTypeJpeg, 20, 10, 200, 8},
        {"colour.gif", fixtures::Jpeg(20, 10, false), kImageTypeJpeg, 20, 10, 600, 24},
        // The size estimate of a giant must not wrap round to "none" or "unknown".
        {"giant.jpg", fixtures::JpegClaiming(65500, 65500, false), kImageTypeJpeg, 65500, 65500,
         INT_MAX, 24},
        // Under 8 bits per pixel the size estimate rounds down to nothing.
        {"fourbit.png", fixtures::PalettePng(3, 2, 4), kImageTypePng, 3, 2, 0, 4},
        {"eightbit.png", fixtures::PalettePng(3, 2, 8), kImageTypePng, 3, 2, 6, 8},
        {"notes.txt", "just some text\n", kImageTypeUnknown, -1, -1, -1, -1},
        {"empty.bmp", "", kImageTypeUnknown, -1, -1, -1, -1},
    };
}

TEST(ImageProbe, TypeAndFactsComeFromContentForFilesAndMemory)
{
    testenv::TempDir dir;
    for (const ProbeCase& c : ProbeCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(testenv::WriteFile(path, c.bytes));

        CWallpaperEntry entry(path);
        EXPECT_EQ(entry.m_ImageType, c.type);
        EXPECT_EQ(entry.m_Width, c.width);
        EXPECT_EQ(entry.m_Height, c.height);
        EXPECT_EQ(entry.m_Size, c.size);
        EXPECT_EQ(entry.m_BitsPerPixel, c.bpp);
        EXPECT_EQ(entry.IsInfoKnown(), c.type != kImageTypeUnknown && c.bpp != -1);
        EXPECT_EQ(entry.GetPath(), path);

        ImageFacts mem =
            ProbeImageMemory(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(mem.imageType, c.type);
        EXPECT_EQ(mem.width, c.width);
        EXPECT_EQ(mem.height, c.height);
        EXPECT_EQ(mem.size, c.size);
        EXPECT_EQ(mem.bitsPerPixel, c.bpp);
    }
}

TEST(ImageProbe, EmptyOrMissingPathIsUnknown)
{
    for (const std::string path : {"", "/nonexistent/tavrel/x.bmp"}) {
        CWallpaperEntry entry(path);
        EXPECT_EQ(entry.m_ImageType, kImageTypeUnknown);
        EXPECT_EQ(entry.m_Width, -1);
        EXPECT_FALSE(entry.IsInfoKnown());
        EXPECT_FALSE(entry.IsUsable());
    }
    EXPECT_EQ(CWallpaperEntry("").GetTitle(), "");
}

// The list file keeps one entry a line: a real picture whose name holds a
// line break is not probed, so no command that adds files keeps it.
TEST(ImageProbe, APathWithALineBreakStaysUnknown)
{
    testenv::TempDir dir;
    for (const char* name : {"two\nlines.bmp", "cr\r.bmp", "crlf\r\n.bmp", "end.bmp\n"}) {
        const std::string path = dir.file(name);
        ASSERT_TRUE(testenv::WriteFile(path, fixtures::BmpHeader(4, 2, 24, 78)));
        const CWallpaperEntry entry(path);
        EXPECT_EQ(entry.m_ImageType, kImageTypeUnknown) << name;
        EXPECT_FALSE(entry.IsInfoKnown()) << name;
        EXPECT_EQ(entry.m_Path, path);
    }
    ASSERT_TRUE(testenv::WriteFile(dir.file("one line.bmp"), fixtures::BmpHeader(4, 2, 24, 78)));
    EXPECT_TRUE(CWallpaperEntry(dir.file("one line.bmp")).IsInfoKnown());
}

TEST(WallpaperEntry, DefaultsAndFieldsInTheirOwnOrder)
{
    CWallpaperEntry d;
    EXPECT_EQ(d.m_TileMode, kTileDefault);
    EXPECT_EQ(d.m_UseDefaultBkColor, 1);
    EXPECT_EQ(d.m_BkColor, 0u);
    EXPECT_EQ(d.m_Shown, 0);
    EXPECT_FALSE(d.IsInfoKnown());

    CWallpaperEntry e("/p/a.bmp", 1, 2, 3, 4, kTileScale, 0x00ff00u, 0, kImageTypePng, 1);
    EXPECT_EQ(e.m_Width, 1);
    EXPECT_EQ(e.m_Height, 2);
    EXPECT_EQ(e.m_Size, 3);
    EXPECT_EQ(e.m_BitsPerPixel, 4);
    EXPECT_EQ(e.m_TileMode, kTileScale);
    EXPECT_EQ(e.m_BkColor, 0x00ff00u);
    EXPECT_EQ(e.m_UseDefaultBkColor, 0);
    EXPECT_EQ(e.m_ImageType, kImageTypePng);
    EXPECT_EQ(e.m_Shown, 1);
    EXPECT_TRUE(e.IsInfoKnown());
}

TEST(WallpaperEntry, IsUsableNeedsAnExistingNonEmptyFileNotAFolder)
{
    testenv::TempDir dir;
    ASSERT_TRUE(testenv::WriteFile(dir.file("empty.bmp"), ""));
    ASSERT_TRUE(testenv::WriteFile(dir.file("one.bmp"), "x"));
    EXPECT_FALSE(CWallpaperEntry(dir.file("empty.bmp"), 1, 1, 1, 8, 2, 0, 1, 1, 0).IsUsable());
    EXPECT_FALSE(CWallpaperEntry(dir.file("gone.bmp"), 1, 1, 1, 8, 2, 0, 1, 1, 0).IsUsable());
    EXPECT_TRUE(CWallpaperEntry(dir.file("one.bmp"), 1, 1, 1, 8, 2, 0, 1, 1, 0).IsUsable());
    // A folder has a size (4096 on most file systems) but is no picture.
    EXPECT_FALSE(CWallpaperEntry(dir.path(), 1, 1, 1, 8, 2, 0, 1, 1, 0).IsUsable());
}

TEST(WallpaperEntry, DisplayText)
{
    CWallpaperEntry e("/images/sea.bmp", 1, 1, 1, 8, 2, 0, 1, 1, 0);
    EXPECT_EQ(e.GetDisplayText(true, false), "sea.bmp *");
    EXPECT_EQ(e.GetDisplayText(false, false), "sea.bmp");
    EXPECT_EQ(e.GetDisplayText(true, true), "/images/sea.bmp *");
    EXPECT_EQ(e.GetDisplayText(false, true), "/images/sea.bmp");

    // No length limit: a long path keeps its mark.
    std::string longPath = "/" + std::string(4000, 'd') + "/end.bmp";
    CWallpaperEntry l(longPath, 1, 1, 1, 8, 2, 0, 1, 1, 0);
    EXPECT_EQ(l.GetDisplayText(true, true), longPath + " *");

    EXPECT_EQ(CWallpaperEntry("plain.bmp", 1, 1, 1, 8, 2, 0, 1, 1, 0).GetTitle(), "plain.bmp");
    EXPECT_EQ(CWallpaperEntry("/dir/", 1, 1, 1, 8, 2, 0, 1, 1, 0).GetTitle(), "");
}

TEST(WallpaperEntry, CopiesLeaveTheTargetsDisplayText)
{
    CWallpaperEntry source("/a/new.bmp", 5, 6, 7, 8, kTileAlways, 255, 0, kImageTypeBmp, 1);
    source.GetDisplayText(true, true);
    CWallpaperEntry target("/a/old.bmp", 1, 1, 1, 8, kTileNever, 0, 1, kImageTypeBmp, 0);
    const std::string& text = target.GetDisplayText(false, false);

    target = source;
    EXPECT_EQ(text, "old.bmp");
    EXPECT_EQ(target.GetPath(), "/a/new.bmp");
    EXPECT_EQ(target.m_Width, 5);
    EXPECT_EQ(target.m_TileMode, kTileAlways);
    EXPECT_EQ(target.m_BkColor, 255u);
    EXPECT_EQ(target.m_Shown, 1);

    target = CWallpaperEntry(source);
    EXPECT_EQ(text, "old.bmp");
    EXPECT_EQ(target.GetPath(), "/a/new.bmp");
}

TEST(WallpaperList, GrowsInsertsAndRemoves)
{
    auto entry = [](const char* path) { return CWallpaperEntry(path, 1, 1, 1, 8, 2, 0, 1, 1, 0); };
    auto paths = [](const CWallpaperList& list) {
        std::string s;
        for (const CWallpaperEntry& e : list)
            s += (e.GetPath().empty() ? "-" : e.GetPath()) + ",";
        return s;
    };
    CWallpaperList list;
    list.Add(entry("a"));
    list.Add(entry("c"));
    list.InsertAt(1, entry("b"));
    EXPECT_EQ(paths(list), "a,b,c,");
    list.SetAtGrow(4, entry("e"));
    EXPECT_EQ(paths(list), "a,b,c,-,e,");
    list.InsertAt(6, entry("g"));
    EXPECT_EQ(paths(list), "a,b,c,-,e,-,g,");
    list.RemoveAt(1, 2);
    EXPECT_EQ(paths(list), "a,-,e,-,g,");
    list.RemoveAt(3, 100);
    EXPECT_EQ(paths(list), "a,-,e,");
    list.RemoveAt(5);
    EXPECT_EQ(list.GetCount(), 3);
    list.SetCount(1);
    EXPECT_EQ(paths(list), "a,");
    list.SetCount(0);
    EXPECT_EQ(list.GetCount(), 0);
}

} // namespace
