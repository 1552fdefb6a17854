#include "list/imagefixtures.h"
#include "list/listedit.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A list whose entries are named by number, with facts that need no file.
CWallpaperList Numbered(int n)
{
    CWallpaperList list;
    for (int i = 0; i < n; ++i)
        list.Add(CWallpaperEntry("/p/" + std::to_string(i), 1, 1, 1, 8, kTileDefault, 0, 1,
                                 kImageTypeBmp, 0));
    return list;
}

std::string Order(const CWallpaperList& list)
{
    std::string s;
    for (const CWallpaperEntry& e : list)
        s += (s.empty() ? "" : " ") + e.GetTitle();
    return s;
}

std::string Bmp(const testenv::TempDir& dir, const std::string& name)
{
    const std::string path = dir.file(name);
    testenv::WriteFile(path, fixtures::BmpHeader(4, 2, 24, 78));
    return path;
}

TEST(AddEntryFromPath, SamePathIsOneEntryAnotherLetterCaseIsAnotherPicture)
{
    testenv::TempDir dir;
    const std::string path = Bmp(dir, "Red.bmp");
    const std::string lower = Bmp(dir, "red.bmp");
    CWallpaperList list;
    RejectedFiles rejected;
    EXPECT_EQ(AddEntryFromPath(list, path, rejected), AddResult::Added);
    EXPECT_EQ(list.m_Modified, 1);
    list.m_Modified = 0;

    // Other spellings of the same path are the same file.
    const std::string spelled = dir.path() + "/./sub/..//Red.bmp";
    EXPECT_EQ(AddEntryFromPath(list, path, rejected), AddResult::Duplicate);
    EXPECT_EQ(AddEntryFromPath(list, spelled, rejected), AddResult::Duplicate);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(rejected.count, 0);
    EXPECT_EQ(list.m_Modified, 0) << "only duplicates leave the list unmodified";

    EXPECT_EQ(AddEntryFromPath(list, lower, rejected), AddResult::Added);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(FindEntryByPath(list, lower), 1);
    EXPECT_EQ(FindEntryByPath(list, spelled), 0);
    EXPECT_EQ(FindEntryByPath(list, dir.file("RED.BMP")), -1);

    const CWallpaperEntry& e = list.GetAt(0);
    EXPECT_EQ(e.m_Path, path);
    EXPECT_EQ(e.m_Width, 4);
    EXPECT_EQ(e.m_ImageType, kImageTypeBmp);
    EXPECT_EQ(e.m_TileMode, kTileDefault);
    EXPECT_EQ(e.m_UseDefaultBkColor, 1);
}

// The index behind FindEntryByPath must follow every change of the list.
TEST(FindEntryByPath, FollowsEveryChangeOfTheList)
{
    CWallpaperList list = Numbered(4);
    EXPECT_EQ(FindEntryByPath(list, "/p/2"), 2);
    list.RemoveAt(0);
    EXPECT_EQ(FindEntryByPath(list, "/p/2"), 1);
    list.InsertAt(0, CWallpaperEntry("/p/x", 1, 1, 1, 8, kTileDefault, 0, 1, kImageTypeBmp, 0));
    EXPECT_EQ(FindEntryByPath(list, "/p/x"), 0);
    EXPECT_EQ(FindEntryByPath(list, "/p/2"), 2);
    list.GetAt(0).m_Path = "/p/y";
    EXPECT_EQ(FindEntryByPath(list, "/p/x"), -1);
    EXPECT_EQ(FindEntryByPath(list, "/p/y"), 0);
    list.Add(list.GetAt(1)); // the same path twice: the first one counts
    EXPECT_EQ(FindEntryByPath(list, "/p/1"), 1);
    CWallpaperList copy = list;
    copy.SetCount(1);
    EXPECT_EQ(FindEntryByPath(copy, "/p/1"), -1);
    EXPECT_EQ(FindEntryByPath(list, "/p/1"), 1);
    SortEntries(list, SortKey::FullPath, true);
    EXPECT_EQ(FindEntryByPath(list, "/p/y"), 0);
    EXPECT_EQ(FindEntryByPath(list, "/p/1"), 3);
}

TEST(AddEntryFromPath, RejectedFileLeavesTheListButMarksItModified)
{
    testenv::TempDir dir;
    testenv::WriteFile(dir.file("notes.bmp"), "not an image");
    CWallpaperList list = Numbered(2);
    RejectedFiles rejected;
    // A line feed or carriage return cannot be stored in the list file,
    // even in the name of a real picture.
    const std::string lf = Bmp(dir, "two\nlines.bmp");
    const std::string cr = Bmp(dir, "cr\r.bmp");
    const std::vector<std::string> refused = {dir.file("notes.bmp"), dir.file("gone.bmp"),
                                              dir.path(), lf, cr};
    std::string names;
    for (const std::string& p : refused) {
        EXPECT_EQ(AddEntryFromPath(list, p, rejected), AddResult::Rejected) << p;
        names += "\n" + p;
    }
    EXPECT_EQ(Order(list), "0 1");
    EXPECT_EQ(list.m_Modified, 1);
    EXPECT_EQ(rejected.count, 5);
    EXPECT_EQ(rejected.names, names);
}

TEST(RejectedMessage, FourFormsForBothCommands)
{
    auto rejectedOf = [](int n) {
        RejectedFiles r;
        for (int i = 1; i <= n; ++i)
            r.Add("/x/" + std::to_string(i));
        return r;
    };
    const std::string nine = "\n/x/1\n/x/2\n/x/3\n/x/4\n/x/5\n/x/6\n/x/7\n/x/8\n/x/9";
    struct Case {
        int n;
        RejectedWording wording;
        std::string text;
    } cases[] = {
        {0, RejectedWording::Adding, ""},
        {1, RejectedWording::Adding, "The following file is not a valid Windows BMP file:\n/x/1"},
        {2, RejectedWording::Adding,
         "The following files are not valid Windows BMP files:\n/x/1\n/x/2"},
        {9, RejectedWording::Adding, "The following files are not valid Windows BMP files:" + nine},
        {10, RejectedWording::Adding,
         "The following files are not valid Windows BMP files:" + nine + "\n...and 1 other file"},
        {11, RejectedWording::Adding,
         "The following files are not valid Windows BMP files:" + nine + "\n...and 2 other files"},
        {1, RejectedWording::Refresh, "The following file is not a valid image file:\n/x/1"},
        {3, RejectedWording::Refresh,
         "The following files are not valid image files:\n/x/1\n/x/2\n/x/3"},
        {10, RejectedWording::Refresh,
         "The following files are not valid image files:" + nine + "\n...and 1 other file"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRejectedMessage(rejectedOf(c.n), c.wording), c.text) << c.n;
}

TEST(RemoveEntries, KeepsTheOthersInOrder)
{
    CWallpaperList list = Numbered(10);
    EXPECT_EQ(RemoveEntries(list, {7, 0, 4, 4, 42}), 0);
    EXPECT_EQ(Order(list), "1 2 3 5 6 8 9");
    EXPECT_EQ(list.m_Modified, 1);

    list.m_Modified = 0;
    EXPECT_EQ(RemoveEntries(list, {}), -1);
    EXPECT_EQ(list.m_Modified, 0);
}

TEST(MoveEntries, BlockMovesOfTenEntries)
{
    struct Case {
        std::vector<int> selected;
        bool up;
        int block;
        const char* order;
    } cases[] = {
        {{2, 5}, false, 3, "0 1 3 2 5 4 6 7 8 9"},
        {{2, 5}, true, 1, "0 2 5 1 3 4 6 7 8 9"},
        {{8, 9}, false, 8, "0 1 2 3 4 5 6 7 8 9"},
        {{0, 5}, true, 0, "0 5 1 2 3 4 6 7 8 9"},
        {{0, 9}, false, 1, "1 0 9 2 3 4 5 6 7 8"},
        {{3}, true, 2, "0 1 3 2 4 5 6 7 8 9"},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 0, "0 1 2 3 4 5 6 7 8 9"},
    };
    for (const Case& c : cases) {
        CWallpaperList list = Numbered(10);
        EXPECT_EQ(MoveEntries(list, c.selected, c.up), c.block) << c.order;
        EXPECT_EQ(Order(list), c.order);
        EXPECT_EQ(list.m_Modified, 1) << "a block that cannot move still marks the list";
    }
    CWallpaperList list = Numbered(3);
    EXPECT_EQ(MoveEntries(list, {}, true), -1);
    EXPECT_EQ(list.m_Modified, 0);
}

TEST(SortEntries, CaseInsensitiveKeysAsTheRuntimeComparesThem)
{
    EXPECT_LT(CompareNoCase("a.bmp", "B.bmp"), 0);
    EXPECT_EQ(CompareNoCase("ABC", "abc"), 0);
    EXPECT_LT(CompareNoCase("ab", "abc"), 0);
    // Letters fold to lower case, so "_" (0x5F) sorts before every letter.
    EXPECT_LT(CompareNoCase("_x", "A"), 0);
    // Bytes above 0x7F compare by value, after everything ASCII.
    EXPECT_GT(CompareNoCase("\xc3\xa9", "z"), 0);

    CWallpaperList list;
    for (const char* p : {"/z/B.bmp", "/y/a.bmp", "/a/c.bmp", "/b/A.BMP"})
        list.Add(CWallpaperEntry(p, 1, 1, 1, 8, kTileDefault, 0, 1, kImageTypeBmp, 0));
    auto paths = [&] {
        std::string s;
        for (const CWallpaperEntry& e : list)
            s += e.m_Path + " ";
        return s;
    };
    SortEntries(list, SortKey::FileName, false);
    EXPECT_EQ(paths(), "/y/a.bmp /b/A.BMP /z/B.bmp /a/c.bmp ") << "equal keys keep their order";
    EXPECT_EQ(list.m_Modified, 1);
    SortEntries(list, SortKey::FileName, true);
    EXPECT_EQ(paths(), "/a/c.bmp /z/B.bmp /y/a.bmp /b/A.BMP ");
    SortEntries(list, SortKey::FullPath, false);
    EXPECT_EQ(paths(), "/a/c.bmp /b/A.BMP /y/a.bmp /z/B.bmp ");
    SortEntries(list, SortKey::FullPath, true);
    EXPECT_EQ(paths(), "/z/B.bmp /y/a.bmp /b/A.BMP /a/c.bmp ");
}

TEST(RefreshEntries, RebuildsEachEntryFromItsFileWithTheDefaultOptions)
{
    testenv::TempDir dir;
    const std::string kept = Bmp(dir, "kept.bmp");
    const std::string plain = Bmp(dir, "plain.bmp");
    CWallpaperList list;
    // Stale facts from an old list file; the user chose tiling on red, and
    // the refresh forgets that as it forgets the facts.
    list.Add(CWallpaperEntry(kept, 640, 480, 999, 8, kTileAlways, 0x0000FF, 0, kImageTypeBmp, 1));
    list.Add(CWallpaperEntry(dir.file("gone.bmp"), 1, 1, 1, 8, kTileDefault, 0, 1, 1, 0));
    list.Add(CWallpaperEntry(plain, 1, 1, 1, 8, kTileScale, 0, 1, kImageTypeJpeg, 0));
    list.m_Current = 2;
    list.m_FileName = "/l.wpr";

    const RejectedFiles rejected = RefreshEntries(list);
    EXPECT_EQ(rejected.count, 1);
    EXPECT_EQ(rejected.names, "\n" + dir.file("gone.bmp"));
    ASSERT_EQ(list.GetCount(), 2);
    const CWallpaperEntry& a = list.GetAt(0);
    EXPECT_EQ(a.m_Path, kept);
    EXPECT_EQ(a.m_Width, 4);
    EXPECT_EQ(a.m_Height, 2);
    EXPECT_EQ(a.m_Size, 78);
    EXPECT_EQ(a.m_BitsPerPixel, 24);
    EXPECT_EQ(a.m_Shown, 0);
    EXPECT_EQ(a.m_TileMode, kTileDefault);
    EXPECT_EQ(a.m_BkColor, 0u);
    EXPECT_EQ(a.m_UseDefaultBkColor, 1);
    EXPECT_EQ(list.GetAt(1).m_ImageType, kImageTypeBmp);
    EXPECT_EQ(list.GetAt(1).m_TileMode, kTileDefault);
    EXPECT_EQ(list.m_Current, 2);
    EXPECT_EQ(list.m_FileName, "/l.wpr");

    list.m_Modified = 0;
    EXPECT_EQ(RefreshEntries(list).count, 0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.m_Modified, 1) << "a refresh always marks the list";
}

TEST(FolderOfPath, CutsAtTheLastSlash)
{
    EXPECT_EQ(FolderOfPath("/home/u/Photos/a.bmp"), "/home/u/Photos");
    EXPECT_EQ(FolderOfPath("/x.jpg"), "/");
    EXPECT_EQ(FolderOfPath("x.jpg"), "");
    EXPECT_EQ(FolderOfPath(""), "");
}

} // namespace
