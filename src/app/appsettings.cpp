#include "app/appsettings.h"

#include "engine/applier.h"
#include "image/imagelib.h"
#include "platform/osinfo.h"
#include "platform/registry.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Dithering to a palette only pays below 15 bits per pixel.
int JpegQuantizeForScreen(int bitsPerPixel)
{
    return bitsPerPixel < 15 ? 2 : 0;
}

constexpr long kUnchanged = -0x7fffffffL;   // keeps what memory already holds
constexpr long kSystemColor = -0x7ffffffeL; // the desktop's background colour
constexpr long kByScreen = -0x7ffffffdL;    // 2 below 15 bits per pixel, else 0

// name, first start, missing, first-start text, missing text
constexpr SettingDefault kDefaults[] = {
    {"Timeout", 1800, 1800, nullptr, nullptr},
    {"Seconds", 0, 0, nullptr, nullptr},
    {"InSequence", 1, 1, nullptr, nullptr},
    {"PerMonitor", 0, 0, nullptr, nullptr},
    {"Suspended", 0, 0, nullptr, nullptr},
    {"ChangeAtStartup", 0, 0, nullptr, nullptr},
    {"StartMinimized", 1, 0, nullptr, nullptr},
    {"HideWhenMinimized", 1, 0, nullptr, nullptr},
    {"StayOnTop", 0, 0, nullptr, nullptr},
    {"ViewToolBar", 1, 1, nullptr, nullptr},
    {"ShowTooltips", 1, 1, nullptr, nullptr},
    {"ShowFullname", 0, 0, nullptr, nullptr},
    {"ExitConfirmation", 1, 1, nullptr, nullptr},
    {"IgnoreNotFound", 0, 0, nullptr, nullptr},
    {"OwnerDrawnMenu", 1, kUnchanged, nullptr, nullptr},
    {"ShowMenuHints", 1, 1, nullptr, nullptr},
    {"ShowBmpAboutDlg", 1, 1, nullptr, nullptr},
    {"ShowAdvancedOptions", 0, 0, nullptr, nullptr},
    {"m_ProgManHidden", 0, 0, nullptr, nullptr},
    {"TileSmall", 0, 0, nullptr, nullptr},
    {"Scale", 0, 0, nullptr, nullptr},
    {"DefaultBkColor", kSystemColor, kSystemColor, nullptr, nullptr},
    {"JpegQuantize", 2, kByScreen, nullptr, nullptr},
    {"NextHotKey", 88, 88, nullptr, nullptr},
    {"NextHotKeyMod", 6, 6, nullptr, nullptr},
    {"PrevHotKey", 80, 80, nullptr, nullptr},
    {"PrevHotKeyMod", 6, 6, nullptr, nullptr},
    {"UseWinKeys", 1, 1, nullptr, nullptr},
    {"FontHeight", -11, -11, nullptr, nullptr},
    {"FontWidth", 0, 0, nullptr, nullptr},
    {"FontWeight", 400, 400, nullptr, nullptr},
    {"FontItalic", 0, 0, nullptr, nullptr},
    {"FontCharSet", 0, 0, nullptr, nullptr},
    {"FontFaceName", 0, 0, "MS Sans Serif", "MS Sans Serif"},
    {"LastDir", 0, 0, "", ""},
    {"LastOpenDir", 0, 0, "", ""},
    {"LastWallpaper", kUnchanged, kUnchanged, nullptr, nullptr},
    {"WindowPos", kUnchanged, kUnchanged, nullptr, nullptr},
    {"DataFile", 0, 0, nullptr, nullptr}, // the default list file when missing
    {"DefaultWallpaper", 0, 0, "", ""},
    // Pictures of more pixels are refused unread; set by hand, never written.
    {"MaxImagePixels", 1L << 28, 1L << 28, nullptr, nullptr},
};

const SettingDefault& Def(const char* name)
{
    const SettingDefault* d = FindSettingDefault(name);
    return *d;
}

// The face name goes into a 32-character field whose last character is
// always the terminator.
std::string CutFaceName(const std::string& s)
{
    std::string f = s.substr(0, 31);
    size_t nul = f.find('\0');
    return nul == std::string::npos ? f : f.substr(0, nul);
}

class Reader {
public:
    explicit Reader(const CRegistryKey& key) : m_Key(key) {}

    // Reads a 32-bit value, or takes the missing value of the table.
    bool Int(const char* name, int& target)
    {
        if (m_Key.ReadInt(name, target))
            return true;
        target = static_cast<int>(Def(name).missing);
        return false;
    }
    bool Word(const char* name, uint16_t& target)
    {
        if (m_Key.ReadShort(name, target))
            return true;
        target = static_cast<uint16_t>(Def(name).missing);
        return false;
    }
    bool String(const char* name, std::string& target)
    {
        if (m_Key.ReadString(name, target, 256))
            return true;
        target = Def(name).missingText;
        return false;
    }

private:
    const CRegistryKey& m_Key;
};

} // namespace

const SettingDefault* FindSettingDefault(const std::string& name)
{
    for (const SettingDefault& d : kDefaults)
        if (name == d.name)
            return &d;
    return nullptr;
}

std::optional<WindowRect> ParseWindowPos(const std::string& text)
{
    WindowRect r;
    if (std::sscanf(text.c_str(), "%ld,%ld,%ld,%ld", &r.left, &r.top, &r.right, &r.bottom) != 4)
        return std::nullopt;
    return r;
}

void LoadSettings(AppSettings& s, const SettingsEnvironment& env)
{
    // 1. First-start values; the process flags, ShowAdvancedOptions, the
    // engine's values and the window position keep what they hold.
    auto first = [](const char* name) { return static_cast<int>(Def(name).firstStart); };
    s.Timeout = first("Timeout");
    s.Seconds = first("Seconds");
    s.InSequence = first("InSequence");
    s.PerMonitor = first("PerMonitor");
    s.Suspended = first("Suspended");
    s.ChangeAtStartup = first("ChangeAtStartup");
    s.StartMinimized = first("StartMinimized");
    s.HideWhenMinimized = first("HideWhenMinimized");
    s.StayOnTop = first("StayOnTop");
    s.ViewToolBar = first("ViewToolBar");
    s.ShowTooltips = first("ShowTooltips");
    s.ShowFullname = first("ShowFullname");
    s.ExitConfirmation = first("ExitConfirmation");
    s.IgnoreNotFound = first("IgnoreNotFound");
    s.m_ProgManHidden = first("m_ProgManHidden");
    s.TileSmall = first("TileSmall");
    s.Scale = first("Scale");
    s.NextHotKey = static_cast<uint16_t>(first("NextHotKey"));
    s.NextHotKeyMod = static_cast<uint16_t>(first("NextHotKeyMod"));
    s.PrevHotKey = static_cast<uint16_t>(first("PrevHotKey"));
    s.PrevHotKeyMod = static_cast<uint16_t>(first("PrevHotKeyMod"));
    s.UseWinKeys = first("UseWinKeys");
    s.FontHeight = first("FontHeight");
    s.FontWidth = first("FontWidth");
    s.FontWeight = first("FontWeight");
    s.FontItalic = static_cast<uint8_t>(first("FontItalic"));
    s.FontCharSet = static_cast<uint8_t>(first("FontCharSet"));
    s.FontFaceName = Def("FontFaceName").firstStartText;
    s.LastDir = Def("LastDir").firstStartText;
    s.LastOpenDir = Def("LastOpenDir").firstStartText;
    SetDefaultBkColor(env.systemDesktopColor);
    SetImagePixelLimit(static_cast<uint64_t>(Def("MaxImagePixels").firstStart));

    // 2. No key: the first-start values stay, without any version test. The
    // JPEG mode is measured as for a missing value: a fixed palette would
    // dither every photo on a full-colour desktop until the user found the
    // setting.
    CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, false);
    if (!key.IsOpen()) {
        SetJpegQuantize(JpegQuantizeForScreen(env.screenBitsPerPixel));
        return;
    }
    Reader r(key);
    uint32_t maxPixels = 0;
    if (key.ReadDword("MaxImagePixels", maxPixels) && maxPixels > 0)
        SetImagePixelLimit(maxPixels);

    // 3.
    r.Int("Suspended", s.Suspended);
    r.Int("ExitConfirmation", s.ExitConfirmation);
    r.Int("HideWhenMinimized", s.HideWhenMinimized);
    r.Int("ShowTooltips", s.ShowTooltips);
    r.Int("ShowFullname", s.ShowFullname);
    // 4. /M switched the banner off for this run and the stored value is not read.
    if (s.OwnerDrawnMenu == 1) {
        int v = s.OwnerDrawnMenu;
        if (key.ReadInt("OwnerDrawnMenu", v))
            s.OwnerDrawnMenu = v;
    }
    // 5., 6.
    const bool old = GetOsVersion() < 400;
    if (old)
        s.OwnerDrawnMenu = 0;
    r.Int("ShowMenuHints", s.ShowMenuHints);
    if (old)
        s.ShowMenuHints = 0;
    r.Int("ShowBmpAboutDlg", s.ShowBmpAboutDlg);
    if (old)
        s.ShowBmpAboutDlg = 0;
    // 7. /X sets it for the run, and then the stored value is not read.
    if (s.ShowAdvancedOptions == 0)
        r.Int("ShowAdvancedOptions", s.ShowAdvancedOptions);
    // 8.
    r.Int("IgnoreNotFound", s.IgnoreNotFound);
    r.Int("StartMinimized", s.StartMinimized);
    r.Int("StayOnTop", s.StayOnTop);
    r.Int("Seconds", s.Seconds);
    r.Int("m_ProgManHidden", s.m_ProgManHidden);
    r.Int("Timeout", s.Timeout);
    // 0 or less would change the wallpaper at every tick. A day or more is
    // kept: it counts down as stored, and the Preferences hand it back
    // unchanged unless their Options page sets another.
    s.Timeout = std::max(s.Timeout, kMinTimeout);
    r.Int("InSequence", s.InSequence);
    r.Int("PerMonitor", s.PerMonitor);
    // 9., 10.
    r.String("LastDir", s.LastDir);
    r.String("LastOpenDir", s.LastOpenDir);
    r.Int("TileSmall", s.TileSmall);
    r.Int("Scale", s.Scale);
    // 11.
    bool fontOk = r.Int("FontHeight", s.FontHeight);
    // 12.
    r.Int("ViewToolBar", s.ViewToolBar);
    r.Word("NextHotKey", s.NextHotKey);
    r.Word("NextHotKeyMod", s.NextHotKeyMod);
    r.Word("PrevHotKey", s.PrevHotKey);
    r.Word("PrevHotKeyMod", s.PrevHotKeyMod);
    r.Int("UseWinKeys", s.UseWinKeys);
    r.Int("ChangeAtStartup", s.ChangeAtStartup);
    // 13.
    uint32_t color = env.systemDesktopColor;
    key.ReadDword("DefaultBkColor", color);
    SetDefaultBkColor(color);
    // 14.
    int quantize = 0;
    if (!key.ReadInt("JpegQuantize", quantize))
        quantize = JpegQuantizeForScreen(env.screenBitsPerPixel);
    SetJpegQuantize(quantize);
    // 15.
    // Read as whole as it was written, as the list's DataFile is: a path cut
    // at 255 bytes would name no entry, and every /N run would then apply
    // the same one.
    std::string last;
    if (key.ReadString("LastWallpaper", last, PATH_MAX))
        SetCurrentWallpaperSource(last);
    // 16. The rest of the font only while every font value so far was there.
    if (fontOk)
        fontOk = key.ReadInt("FontWidth", s.FontWidth);
    if (fontOk)
        fontOk = key.ReadInt("FontWeight", s.FontWeight);
    if (fontOk)
        fontOk = key.ReadByte("FontItalic", s.FontItalic);
    if (fontOk)
        fontOk = key.ReadByte("FontCharSet", s.FontCharSet);
    std::string face;
    if (fontOk && key.ReadString("FontFaceName", face, 256))
        s.FontFaceName = CutFaceName(face);
    // 17.
    std::string pos;
    if (key.ReadString("WindowPos", pos, 256))
        if (auto rect = ParseWindowPos(pos))
            s.WindowPos = rect;
}

bool SaveSettings(const AppSettings& s, const SaveExtras& extras, std::string* error)
{
    CRegistryKey key(HKEY_CURRENT_USER, kProgramKey, true);
    if (!key.IsOpen()) {
        if (error)
            *error = "the settings key cannot be created";
        return false;
    }
    auto dw = [&](const char* name, long v) { key.WriteDword(name, static_cast<uint32_t>(v)); };
    dw("NextHotKey", s.NextHotKey);
    dw("NextHotKeyMod", s.NextHotKeyMod);
    dw("PrevHotKey", s.PrevHotKey);
    dw("PrevHotKeyMod", s.PrevHotKeyMod);
    dw("UseWinKeys", s.UseWinKeys);
    dw("StartMinimized", s.StartMinimized);
    dw("HideWhenMinimized", s.HideWhenMinimized);
    dw("StayOnTop", s.StayOnTop);
    dw("Seconds", s.Seconds);
    dw("Timeout", s.Timeout);
    dw("InSequence", s.InSequence);
    dw("PerMonitor", s.PerMonitor);
    key.WriteString("LastDir", s.LastDir);
    key.WriteString("LastOpenDir", s.LastOpenDir);
    dw("TileSmall", s.TileSmall);
    dw("Scale", s.Scale);
    key.WriteString("DataFile", extras.dataFile);
    dw("FontHeight", s.FontHeight);
    dw("FontWeight", s.FontWeight);
    dw("FontWidth", s.FontWidth);
    dw("FontItalic", s.FontItalic);
    dw("FontCharSet", s.FontCharSet);
    key.WriteString("FontFaceName", s.FontFaceName);
    dw("JpegQuantize", GetJpegQuantize());
    key.WriteDword("DefaultBkColor", GetDefaultBkColor());
    dw("ViewToolBar", s.ViewToolBar);
    dw("ShowTooltips", s.ShowTooltips);
    dw("Suspended", s.Suspended);
    dw("ChangeAtStartup", s.ChangeAtStartup);
    dw("OwnerDrawnMenu", s.OwnerDrawnMenu);
    dw("ShowMenuHints", s.ShowMenuHints);
    dw("ShowBmpAboutDlg", s.ShowBmpAboutDlg);
    dw("ExitConfirmation", s.ExitConfirmation);
    dw("ShowFullname", s.ShowFullname);
    dw("IgnoreNotFound", s.IgnoreNotFound);
    dw("m_ProgManHidden", s.m_ProgManHidden);
    key.WriteString("LastWallpaper", GetCurrentWallpaper());
    if (extras.windowPos) {
        char buf[64];
        const WindowRect& w = *extras.windowPos;
        std::snprintf(buf, sizeof buf, "%d,%d,%d,%d", static_cast<int>(w.left),
                      static_cast<int>(w.top), static_cast<int>(w.right),
                      static_cast<int>(w.bottom));
        key.WriteString("WindowPos", buf);
    }
    return key.Flush(error);
}
