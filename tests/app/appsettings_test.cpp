/*
 * Tests how the settings are loaded from and saved to the registry store. A typical test writes
 * raw values through WithKey or calls SaveSettings, then runs LoadSettings and looks at the
 * AppSettings it filled. Some values live outside that object: the JPEG quantizing, the default
 * background colour, the current wallpaper and the picture size limit belong to the process and
 * have getters of their own. What one test leaves there the next one can see, so the fixture
 * resets part of them and tests set others themselves. The environment passed to LoadSettings
 * supplies the desktop's colour and depth, so no real screen is measured.
 */
#include "app/appsettings.h"
#include "app/settingsdamage.h"
#include "engine/applier.h"
#include "image/imagelib.h"
#include "platform/osinfo.h"
#include "platform/registry.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetOsVersionOverride(-1);
        // A load with the 24-bit env and nothing stored gives 0, so starting from 2 shows whether
        // LoadSettings really set it.
        SetJpegQuantize(2);
        SetCurrentWallpaperSource("");
    }
    void TearDown() override { platform::SetOsVersionOverride(-1); }

    // A key that exists, with the given values written.
    template <class F> void WithKey(F&& write)
    {
        // The key object is gone when WithKey returns, so the test no longer holds it when it
        // loads the settings.
        CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, true);
        write(key);
    }

    testenv::PrivateHome home;
    // The first number is the background colour used when none is stored, the second the display's
    // bits per pixel.
    SettingsEnvironment env{0x00804020u, 24};
};

// Having no key at all and having a key without values are two different cases: StartMinimized and
// HideWhenMinimized become 1 in the first and 0 in the second. Both are set to 0 beforehand, so
// that the 1 must come from LoadSettings.
TEST_F(SettingsTest, FirstStartAndAKeyWithoutValuesDifferWhereTheColumnsDiffer)
{
    AppSettings fresh;
    fresh.StartMinimized = 0;
    fresh.HideWhenMinimized = 0;
    LoadSettings(fresh, env);
    EXPECT_EQ(fresh.StartMinimized, 1);
    EXPECT_EQ(fresh.HideWhenMinimized, 1);
    EXPECT_EQ(fresh.Timeout, 1800);
    EXPECT_EQ(fresh.PerMonitor, 0);
    EXPECT_EQ(fresh.FontFaceName, "MS Sans Serif");
    // The first start measures the screen as a missing value does: a
    // 24-bit desktop gets full colour, a 256-colour one the palette.
    EXPECT_EQ(GetJpegQuantize(), 0);
    EXPECT_EQ(GetDefaultBkColor(), 0x00804020u);
    AppSettings onPalette;
    LoadSettings(onPalette, SettingsEnvironment{0x00804020u, 8});
    EXPECT_EQ(GetJpegQuantize(), 2);
    EXPECT_EQ(onPalette.StartMinimized, 1);

    // Writing nothing still creates the key, and that alone ends the first-start case.
    WithKey([](CRegistryKey&) {});
    AppSettings empty;
    LoadSettings(empty, SettingsEnvironment{0x00804020u, 16});
    EXPECT_EQ(empty.StartMinimized, 0);
    EXPECT_EQ(empty.HideWhenMinimized, 0);
    EXPECT_EQ(empty.InSequence, 1);
    EXPECT_EQ(empty.PerMonitor, 0);
    EXPECT_EQ(empty.NextHotKey, 88);
    EXPECT_EQ(empty.NextHotKeyMod, 6);
    // Missing on a 16-bit display gives full colour; on 256 colours, the palette.
    EXPECT_EQ(GetJpegQuantize(), 0);
    // The quantizing is 0 at this point, so the 2 expected next can only come from this call.
    LoadSettings(empty, SettingsEnvironment{0, 8});
    EXPECT_EQ(GetJpegQuantize(), 2);
}

TEST_F(SettingsTest, TheFontChainStopsAtTheFirstMissingValue)
{
    WithKey([](CRegistryKey& k) {
        // A dword is unsigned: -16 is stored as 0xfffffff0 and has to come back with its sign.
        k.WriteDword("FontHeight", static_cast<uint32_t>(-16));
        k.WriteDword("FontWidth", 7);
        k.WriteString("FontFaceName", "DejaVu Sans"); // never reached: FontWeight is missing
    });
    AppSettings s;
    LoadSettings(s, env);
    EXPECT_EQ(s.FontHeight, -16);
    EXPECT_EQ(s.FontWidth, 7);
    EXPECT_EQ(s.FontWeight, 400);
    EXPECT_EQ(s.FontItalic, 0);
    EXPECT_EQ(s.FontFaceName, "MS Sans Serif");

    // Height and width are still stored from the first part, so these four values complete the
    // chain. Of the 40 characters of the face name 31 are kept.
    WithKey([](CRegistryKey& k) {
        k.WriteDword("FontWeight", 700);
        k.WriteDword("FontItalic", 0x101);
        k.WriteDword("FontCharSet", 0);
        k.WriteString("FontFaceName", std::string(40, 'F'));
    });
    LoadSettings(s, env);
    EXPECT_EQ(s.FontWeight, 700);
    EXPECT_EQ(s.FontItalic, 1); // the low 8 bits
    EXPECT_EQ(s.FontFaceName, std::string(31, 'F'));
}

// The numbers are left, top, right and bottom, not a width and height: 310 - 10 gives 300 and 220
// - 20 gives 200. With fewer than four, WindowPos stays empty and no half-filled rectangle gets
// through.
TEST_F(SettingsTest, WindowPosNeedsFourNumbers)
{
    EXPECT_FALSE(ParseWindowPos("10,20,310").has_value());
    EXPECT_FALSE(ParseWindowPos("").has_value());
    auto r = ParseWindowPos("10,20,310,220");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->right - r->left, 300);
    EXPECT_EQ(r->bottom - r->top, 200);

    WithKey([](CRegistryKey& k) { k.WriteString("WindowPos", "10,20,310"); });
    AppSettings s;
    LoadSettings(s, env);
    EXPECT_FALSE(s.WindowPos.has_value());
}

// Under system 351 three stored flags of 1 load as 0. Saving then writes the zeros, which is why
// they are still 0 after the override has been taken back.
TEST_F(SettingsTest, OldSystemsAndTheSwitchesForceTheProcessFlagsAndSaveThemForced)
{
    WithKey([](CRegistryKey& k) {
        k.WriteDword("OwnerDrawnMenu", 1);
        k.WriteDword("ShowMenuHints", 1);
        k.WriteDword("ShowBmpAboutDlg", 1);
        k.WriteDword("ShowAdvancedOptions", 0);
    });
    platform::SetOsVersionOverride(351);
    AppSettings s;
    LoadSettings(s, env);
    EXPECT_EQ(s.OwnerDrawnMenu, 0);
    EXPECT_EQ(s.ShowMenuHints, 0);
    EXPECT_EQ(s.ShowBmpAboutDlg, 0);
    ASSERT_TRUE(SaveSettings(s, {}, nullptr));
    platform::SetOsVersionOverride(-1);

    AppSettings after;
    LoadSettings(after, env);
    EXPECT_EQ(after.OwnerDrawnMenu, 0);
    EXPECT_EQ(after.ShowMenuHints, 0);

    // /M: the stored 1 is not read and 0 is saved; /X: on for the run, never saved.
    WithKey([](CRegistryKey& k) { k.WriteDword("OwnerDrawnMenu", 1); });
    // The switches work by setting fields before the load. LoadSettings must leave these two
    // values alone, although the key holds the opposite of each.
    AppSettings m;
    m.OwnerDrawnMenu = 0;
    m.ShowAdvancedOptions = 1;
    LoadSettings(m, env);
    EXPECT_EQ(m.OwnerDrawnMenu, 0);
    EXPECT_EQ(m.ShowAdvancedOptions, 1);
    ASSERT_TRUE(SaveSettings(m, {}, nullptr));
    CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
    // Starts at a value that is not expected, so a first read that fills in nothing cannot pass
    // for a stored 0.
    int v = -1;
    EXPECT_TRUE(key.ReadInt("OwnerDrawnMenu", v));
    EXPECT_EQ(v, 0);
    // The stored 0 written above stays: the switch's 1 is never saved.
    EXPECT_TRUE(key.ReadInt("ShowAdvancedOptions", v));
    EXPECT_EQ(v, 0);
}

// A full round trip into a new object. A new setting needs a line in both halves and a value other
// than its default; with the default, a field that is never saved would still pass.
TEST_F(SettingsTest, EverySavedValueComesBack)
{
    AppSettings s;
    s.Timeout = 3723;
    s.Seconds = 17;
    s.InSequence = 0;
    s.PerMonitor = 1;
    s.Suspended = 1;
    s.StartMinimized = 0;
    s.HideWhenMinimized = 0;
    s.StayOnTop = 1;
    s.ViewToolBar = 0;
    s.ShowTooltips = 0;
    s.ShowFullname = 1;
    s.ExitConfirmation = 0;
    s.IgnoreNotFound = 1;
    s.m_ProgManHidden = 1;
    s.TileSmall = 1;
    s.Scale = 3;
    s.NextHotKey = 0x70;
    s.NextHotKeyMod = 3;
    s.PrevHotKey = 0x71;
    s.PrevHotKeyMod = 5;
    s.UseWinKeys = 0;
    s.ChangeAtStartup = 1;
    s.FontHeight = -13;
    s.FontWidth = 2;
    s.FontWeight = 700;
    s.FontItalic = 1;
    s.FontCharSet = 2;
    s.FontFaceName = "DejaVu Sans";
    // The byte e4 on its own is not valid UTF-8. Folder names are bytes and must pass through the
    // settings file unchanged.
    s.LastDir = "/home/u/Bilder \xe4";
    s.LastOpenDir = "/srv/lists";
    SetDefaultBkColor(0x00ff0000u);
    SetJpegQuantize(1);
    SetCurrentWallpaperSource("/home/u/sea.jpg");
    // The list's path and the window's rectangle travel beside AppSettings when saving. On
    // loading, the rectangle arrives in WindowPos, while the path is read straight from the key
    // below.
    SaveExtras extras{"/home/u/holiday.wpr", WindowRect{10, 20, 310, 220}};
    ASSERT_TRUE(SaveSettings(s, extras, nullptr));

    // Overwrites the process-wide values, so the checks see what LoadSettings brought back and not
    // what was set above.
    SetDefaultBkColor(0);
    SetJpegQuantize(2);
    SetCurrentWallpaperSource("");
    AppSettings r;
    LoadSettings(r, env);
    EXPECT_EQ(r.Timeout, 3723);
    EXPECT_EQ(r.Seconds, 17);
    EXPECT_EQ(r.InSequence, 0);
    EXPECT_EQ(r.PerMonitor, 1);
    EXPECT_EQ(r.Suspended, 1);
    EXPECT_EQ(r.StartMinimized, 0);
    EXPECT_EQ(r.HideWhenMinimized, 0);
    EXPECT_EQ(r.StayOnTop, 1);
    EXPECT_EQ(r.ViewToolBar, 0);
    EXPECT_EQ(r.ShowTooltips, 0);
    EXPECT_EQ(r.ShowFullname, 1);
    EXPECT_EQ(r.ExitConfirmation, 0);
    EXPECT_EQ(r.IgnoreNotFound, 1);
    EXPECT_EQ(r.m_ProgManHidden, 1);
    EXPECT_EQ(r.TileSmall, 1);
    EXPECT_EQ(r.Scale, 3);
    EXPECT_EQ(r.NextHotKey, 0x70);
    EXPECT_EQ(r.NextHotKeyMod, 3);
    EXPECT_EQ(r.PrevHotKey, 0x71);
    EXPECT_EQ(r.PrevHotKeyMod, 5);
    EXPECT_EQ(r.UseWinKeys, 0);
    EXPECT_EQ(r.ChangeAtStartup, 1);
    EXPECT_EQ(r.FontHeight, -13);
    EXPECT_EQ(r.FontWidth, 2);
    EXPECT_EQ(r.FontWeight, 700);
    EXPECT_EQ(r.FontItalic, 1);
    EXPECT_EQ(r.FontCharSet, 2);
    EXPECT_EQ(r.FontFaceName, "DejaVu Sans");
    EXPECT_EQ(r.LastDir, "/home/u/Bilder \xe4");
    EXPECT_EQ(r.LastOpenDir, "/srv/lists");
    EXPECT_EQ(GetDefaultBkColor(), 0x00ff0000u);
    EXPECT_EQ(GetJpegQuantize(), 1);
    EXPECT_EQ(GetCurrentWallpaper(), "/home/u/sea.jpg");
    ASSERT_TRUE(r.WindowPos.has_value());
    EXPECT_EQ(r.WindowPos->left, 10);
    EXPECT_EQ(r.WindowPos->bottom, 220);
    std::string dataFile;
    EXPECT_TRUE(
        CRegistryKey(HKEY_CURRENT_USER, kProgramKey, false).ReadString("DataFile", dataFile));
    EXPECT_EQ(dataFile, "/home/u/holiday.wpr");
}

// Without a stored value the limit is 2^28 or 268435456 pixels, as many as a picture of 16384 by
// 16384 has.
TEST_F(SettingsTest, ThePictureSizeLimitIsASettingWithADefault)
{
    AppSettings s;
    LoadSettings(s, env);
    EXPECT_EQ(GetImagePixelLimit(), uint64_t(1) << 28);
    WithKey([](CRegistryKey& k) { k.WriteDword("MaxImagePixels", 1000000); });
    LoadSettings(s, env);
    EXPECT_EQ(GetImagePixelLimit(), 1000000u);
    // SetUp does not reset this limit, so the test puts the default back itself.
    SetImagePixelLimit(uint64_t(1) << 28);
}

TEST_F(SettingsTest, ALastDirLongerThan255CharactersComesBackEmpty)
{
    // 256 characters are one too many. The path is dropped and not cut, and the earlier "before"
    // does not survive either.
    WithKey([](CRegistryKey& k) { k.WriteString("LastDir", std::string(256, 'd')); });
    AppSettings s;
    s.LastDir = "before";
    LoadSettings(s, env);
    EXPECT_EQ(s.LastDir, "");
}

// The last wallpaper comes back as whole as it was saved, however deep its
// folder: cut, it would name no entry of the list.
TEST_F(SettingsTest, ALongLastWallpaperComesBackWhole)
{
    // 1 + 200 + 1 + 200 + 8 makes 410 characters, well beyond what LastDir may have, while each
    // folder name stays short enough for common file systems.
    const std::string deep = "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/sea.jpg";
    SetCurrentWallpaperSource(deep);
    ASSERT_TRUE(SaveSettings(AppSettings{}, {}, nullptr));
    SetCurrentWallpaperSource("");
    AppSettings s;
    LoadSettings(s, env);
    EXPECT_EQ(GetCurrentWallpaper(), deep);
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeWrittenIsReported)
{
    // The settings folder replaced by a file: nothing can be written below it.
    const std::string dir = home.path() + "/config/tavrel32";
    // The folder has to go first, or the file could not take its name.
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(testenv::WriteFile(dir, "not a folder"));
    std::string error;
    EXPECT_FALSE(SaveSettings(AppSettings{}, {}, &error));
    EXPECT_FALSE(error.empty());
}

// Below one second the timer would fire at every tick; a longer interval
// than the Preferences offer still counts down and is kept.
TEST_F(SettingsTest, AStoredTimeoutBelowOneSecondReadsAsOne)
{
    // uint32_t(-1) is negative once read as an int and is raised to 1, just like 0. There is no
    // upper bound: 0x7fffffff, the largest int, is kept.
    const struct {
        uint32_t stored;
        int read;
    } cases[] = {{uint32_t(-1), 1}, {0, 1},         {1, 1},
                 {86399, 86399},    {90000, 90000}, {0x7fffffff, 0x7fffffff}};
    for (const auto& c : cases) {
        WithKey([&](CRegistryKey& k) { k.WriteDword("Timeout", c.stored); });
        AppSettings s;
        LoadSettings(s, env);
        EXPECT_EQ(s.Timeout, c.read) << c.stored;
    }
}

// The words the start-up box shows name the damaged file and its copy.
TEST_F(SettingsTest, ADamagedSettingsFileIsNamedInTheNotice)
{
    const std::string file = platform::RegistryStore::FilePath();
    // One good value and one line that cannot be read. The damage costs only its own line: the
    // timeout still loads, 0x3c being 60.
    ASSERT_TRUE(testenv::WriteFile(file, std::string("[HKEY_CURRENT_USER\\") + kProgramKey +
                                             "]\n\"Timeout\"=dword:0000003c\ngarbage\n"));
    AppSettings s;
    LoadSettings(s, env);
    EXPECT_EQ(s.Timeout, 60);
    // The notice is handed out once; the second call at the end must come back empty.
    const std::optional<QString> notice = TakeSettingsDamageNotice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->contains(QString::fromStdString(file))) << notice->toStdString();
    EXPECT_TRUE(notice->contains(QStringLiteral(".damaged-"))) << notice->toStdString();
    EXPECT_TRUE(notice->contains(QStringLiteral("1 line(s)"))) << notice->toStdString();
    EXPECT_FALSE(TakeSettingsDamageNotice());
}

} // namespace
