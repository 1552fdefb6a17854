#include "fakedesktop.h"

#include <functional>

namespace {

const char kDesktop[] = "Control Panel\\Desktop";
const char kColors[] = "Control Panel\\Colors";
const char kLogonDesktop[] = ".DEFAULT\\Control Panel\\Desktop";
const char kLogonColors[] = ".DEFAULT\\Control Panel\\Colors";

using ApplierTest = EngineTest;

TEST_F(ApplierTest, TileValuesFollowTheSystemVersion)
{
    struct Case {
        int version, mode;
        const char* tile;
        const char* style; // null: not written
    };
    const Case cases[] = {
        {400, 0, "0", "0"},     {400, 1, "1", "1"},     {400, 2, "0", "0"},
        {400, 3, "0", "2"},     {351, 0, "0", nullptr}, {351, 1, "1", nullptr},
        {351, 2, "1", nullptr}, {351, 3, "1", nullptr}, {400, 4, "0", "6"},
        {400, 5, "0", "10"},    {351, 4, "1", nullptr}, {351, 5, "1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " mode " << c.mode);
        for (int logon = 0; logon <= 1; ++logon) {
            const std::string key = logon ? kLogonDesktop : kDesktop;
            const platform::RootKey root = logon ? HKEY_USERS : HKEY_CURRENT_USER;
            platform::RegistryStore::Update([&](platform::RegKeys& keys) {
                keys[platform::RegistryStore::FullName(root, key)].clear();
            });
            platform::SetOsVersionOverride(c.version);
            WriteTileValues(c.mode, logon);
            EXPECT_EQ(Value(root, key, "TileWallpaper"), c.tile);
            EXPECT_EQ(Value(root, key, "WallpaperStyle"),
                      c.style ? std::optional<std::string>(c.style) : std::nullopt);
        }
    }
}

TEST_F(ApplierTest, ShowsThePathWithTheStoredValues)
{
    SetDesktopWallpaper("/pictures/a.bmp", 3, 0, 0);
    ASSERT_EQ(log->shown.size(), 1u);
    const platform::DesktopPicture& p = log->shown[0].picture;
    EXPECT_EQ(p.path, "/pictures/a.bmp");
    EXPECT_FALSE(p.tile);
    EXPECT_EQ(p.style, 2);
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kDesktop, "Wallpaper"), "/pictures/a.bmp");
    EXPECT_EQ(ReadDesktopWallpaper(), "/pictures/a.bmp");
    EXPECT_FALSE(IsApplyingWallpaper());

    // Fitted and filled reach the desktop as their styles.
    for (const auto& [mode, style] :
         {std::pair{4, platform::kStyleFit}, {5, platform::kStyleFill}}) {
        SetDesktopWallpaper("/pictures/a.bmp", mode, 0, 0);
        EXPECT_FALSE(log->shown.back().picture.tile);
        EXPECT_EQ(log->shown.back().picture.style, style);
    }
    log->shown.resize(1);

    // Clearing the wallpaper hands the desktop an empty path.
    SetDesktopWallpaper("", 1, 0, 0);
    ASSERT_EQ(log->shown.size(), 2u);
    EXPECT_EQ(log->shown[1].picture.path, "");
    EXPECT_TRUE(log->shown[1].picture.tile);
    EXPECT_EQ(ReadDesktopWallpaper(), "");
}

TEST_F(ApplierTest, ColourIsWrittenOnlyWhenItChanges)
{
    log->color = 0x123456;
    EXPECT_EQ(SetDesktopWallpaper("/a.bmp", 2, 0x123456, 0), 1);
    EXPECT_TRUE(log->colorsSet.empty());
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kColors, "Background"), std::nullopt);

    EXPECT_EQ(SetDesktopWallpaper("/a.bmp", 2, 0x00ff0000, 0), 1);
    EXPECT_EQ(log->colorsSet, std::vector<uint32_t>{0x00ff0000});
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kColors, "Background"), "0 0 255");
    EXPECT_EQ(log->shown.back().picture.color, 0x00ff0000u);
}

TEST_F(ApplierTest, DesktopWithoutItsOwnColourUsesTheStoredOne)
{
    EXPECT_EQ(platform::GetDesktopColor(), 0u); // nothing stored: black
    SetDesktopWallpaper("/a.bmp", 2, 0x00010203, 0);
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kColors, "Background"), "3 2 1");
    EXPECT_EQ(platform::GetDesktopColor(), 0x00010203u);
    EXPECT_EQ(log->shown.back().picture.color, 0x00010203u);

    log->colorsSet.clear();
    SetDesktopWallpaper("/a.bmp", 2, 0x00010203, 0);
    EXPECT_TRUE(log->colorsSet.empty());
}

// A settings file from an earlier version (or written by hand) may lack the
// colours key: the key is made, and a desktop that shows the stored colour
// gets the entry's own.
TEST_F(ApplierTest, ColourReachesTheDesktopWhenTheColoursKeyIsMissing)
{
    const struct {
        const char* name;
        uint32_t color;
        const char* stored; // null: nothing written (black is what a missing key reads as)
    } cases[] = {
        {"red", 0x000000ff, "255 0 0"},
        {"blue", 0x00ff0000, "0 0 255"},
        {"black", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::RegistryStore::DeleteKey(HKEY_CURRENT_USER, kColors));
        ASSERT_FALSE(CRegistryKey(HKEY_CURRENT_USER, kColors, false).IsOpen());
        EXPECT_EQ(SetDesktopWallpaper("/a.bmp", 0, c.color, 0), 1);
        ASSERT_FALSE(log->shown.empty());
        EXPECT_EQ(log->shown.back().picture.color, c.color);
        EXPECT_EQ(Value(HKEY_CURRENT_USER, kColors, "Background"),
                  c.stored ? std::optional<std::string>(c.stored) : std::nullopt);
        EXPECT_EQ(platform::GetDesktopColor(), c.color);
    }
}

TEST_F(ApplierTest, LogonWritesTheDefaultUserAndLeavesTheDesktopAlone)
{
    log->color = 0x00abcdef;
    SetDesktopWallpaper("/running.bmp", 0, 0x00abcdef, 0);
    log->shown.clear();

    DesktopOutcome outcome;
    EXPECT_EQ(SetDesktopWallpaper("/logon.bmp", 1, 0x00abcdef, 1, &outcome), 1);
    EXPECT_EQ(Value(HKEY_USERS, kLogonColors, "Background"), "239 205 171");
    EXPECT_EQ(Value(HKEY_USERS, kLogonDesktop, "Wallpaper"), "/logon.bmp");
    EXPECT_EQ(Value(HKEY_USERS, kLogonDesktop, "TileWallpaper"), "1");
    EXPECT_TRUE(log->colorsSet.empty());
    EXPECT_TRUE(log->shown.empty());
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kColors, "Background"), std::nullopt);
    EXPECT_EQ(ReadDesktopWallpaper(), "/running.bmp");
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kDesktop, "TileWallpaper"), "0");
}

TEST_F(ApplierTest, LogonWithoutColoursKeyStillWritesTileValuesAndWallpaper)
{
    ASSERT_TRUE(platform::RegistryStore::DeleteKey(HKEY_USERS, kLogonColors));
    ASSERT_TRUE(platform::RegistryStore::DeleteKey(HKEY_USERS, kLogonDesktop));
    SetDesktopWallpaper("/logon.bmp", 3, 0x00ff0000, 1);
    EXPECT_FALSE(CRegistryKey(HKEY_USERS, kLogonColors, false).IsOpen());
    EXPECT_EQ(Value(HKEY_USERS, kLogonDesktop, "TileWallpaper"), "0");
    EXPECT_EQ(Value(HKEY_USERS, kLogonDesktop, "WallpaperStyle"), "2");
    EXPECT_EQ(Value(HKEY_USERS, kLogonDesktop, "Wallpaper"), "/logon.bmp");
}

TEST_F(ApplierTest, MissingWallpaperValueReadsAsNone)
{
    EXPECT_EQ(ReadDesktopWallpaper(), "(None)");
    EXPECT_EQ(GetCurrentWallpaper(), "(None)");
    ASSERT_TRUE(platform::RegistryStore::DeleteKey(HKEY_CURRENT_USER, kDesktop));
    EXPECT_EQ(ReadDesktopWallpaper(), "(None)");

    SetCurrentWallpaperSource("/pictures/b.jpg");
    EXPECT_EQ(GetCurrentWallpaper(), "/pictures/b.jpg");
}

// A deep path stays readable, as long as the list's own DataFile may be.
TEST_F(ApplierTest, ALongWallpaperPathIsReadWhole)
{
    const std::string deep = "/" + std::string(3000, 'p') + "/sea.bmp";
    CRegistryKey(HKEY_CURRENT_USER, kDesktop, true).WriteString("Wallpaper", deep);
    EXPECT_EQ(ReadDesktopWallpaper(), deep);
}

TEST_F(ApplierTest, NestedCallFromSettingChangeHandlerIsRefused)
{
    int nested = -1;
    bool applying = false;
    const int id = platform::AddSettingChangeHandler([&] {
        applying = IsApplyingWallpaper();
        nested = SetDesktopWallpaper("/nested.bmp", 1, 0x00ff0000, 0);
    });
    EXPECT_EQ(SetDesktopWallpaper("/outer.bmp", 0, 0, 0), 1);
    platform::RemoveSettingChangeHandler(id);

    EXPECT_TRUE(applying);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(log->shown.size(), 1u);
    EXPECT_EQ(ReadDesktopWallpaper(), "/outer.bmp");
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kDesktop, "TileWallpaper"), "0");
    EXPECT_EQ(Value(HKEY_CURRENT_USER, kColors, "Background"), std::nullopt);
    EXPECT_FALSE(IsApplyingWallpaper());
    EXPECT_FALSE(IsSettingWallpaper());
}

TEST_F(ApplierTest, RefusalOfTheDesktopIsPassedOnAndReportedOnce)
{
    log->refuseWith = "the desktop is gone";
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        DesktopOutcome outcome;
        EXPECT_EQ(SetDesktopWallpaper("/a.bmp", 0, 0, 0, &outcome), 1);
        EXPECT_FALSE(outcome.shown);
        EXPECT_EQ(outcome.message, "the desktop is gone");
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "tavrel32: the desktop is gone\n");
}

TEST_F(ApplierTest, EngineStateAccessors)
{
    EXPECT_EQ(SetDefaultBkColor(0x00112233), 0u);
    EXPECT_EQ(SetDefaultBkColor(0x00445566), 0x00112233u);
    EXPECT_EQ(GetDefaultBkColor(), 0x00445566u);
    SetJpegQuantize(1);
    EXPECT_EQ(GetJpegQuantize(), 1);
}

} // namespace
