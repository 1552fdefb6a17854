#pragma once

// Every program setting, held in memory for the run, loaded once at start
// and saved once at the end. The values are named by their names in the
// settings store.

#include "platform/registry.h"

#include <cstdint>
#include <optional>
#include <string>

struct WindowRect {
    long left = 0, top = 0, right = 0, bottom = 0;
};

// The change interval the Preferences can set, in seconds; a stored value
// outside it reads as the nearest end.
inline constexpr int kMinTimeout = 1;
inline constexpr int kMaxTimeout = 86399;

struct AppSettings {
    int Timeout = 1800; // at least kMinTimeout; the Preferences set up to kMaxTimeout
    int Seconds = 0;
    int InSequence = 1;
    // 1: each monitor shows an entry of its own at every change.
    int PerMonitor = 0;
    int Suspended = 0;
    int ChangeAtStartup = 0;
    int StartMinimized = 0;
    int HideWhenMinimized = 1;
    int StayOnTop = 0;
    int ViewToolBar = 1;
    int ShowTooltips = 1;
    int ShowFullname = 0;
    int ExitConfirmation = 1;
    int IgnoreNotFound = 0;
    // Process flags: start as 1 for every process.
    int OwnerDrawnMenu = 1;
    int ShowMenuHints = 1;
    int ShowBmpAboutDlg = 1;
    int ShowAdvancedOptions = 0;
    int m_ProgManHidden = 0;
    int TileSmall = 0;
    int Scale = 0;
    uint16_t NextHotKey = 88;
    uint16_t NextHotKeyMod = 6;
    uint16_t PrevHotKey = 80;
    uint16_t PrevHotKeyMod = 6;
    int UseWinKeys = 1;
    // The list font as a logical-font description.
    int FontHeight = -11;
    int FontWidth = 0;
    int FontWeight = 400;
    uint8_t FontItalic = 0;
    uint8_t FontCharSet = 0;
    std::string FontFaceName = "MS Sans Serif";
    std::string LastDir;
    std::string LastOpenDir;
    // The window's normal rectangle, when the store had a usable one.
    std::optional<WindowRect> WindowPos;
};

// How one value falls back: its first-start value (no key at all) and its
// missing value (the key exists, the value cannot be read).
struct SettingDefault {
    const char* name;
    long firstStart;
    long missing;
    const char* firstStartText; // for strings
    const char* missingText;
};

// The one table of defaults. Values without a fixed number (the desktop
// colour, the screen-dependent JPEG mode, values that stay unchanged) are
// marked in the comments of the table.
const SettingDefault* FindSettingDefault(const std::string& name);

// What loading needs from outside the store.
struct SettingsEnvironment {
    uint32_t systemDesktopColor = 0; // the desktop's background colour now
    int screenBitsPerPixel = 24;     // planes x bits per pixel of the display
};

// Fills `s` from the store, in the program's fixed order; the engine's
// values (default colour, JPEG mode, last wallpaper) are handed to the
// engine. The process flags and ShowAdvancedOptions come in as the command
// line left them.
void LoadSettings(AppSettings& s, const SettingsEnvironment& env);

// What a save needs besides the settings record.
struct SaveExtras {
    std::string dataFile;                // the list's file name, empty for an unnamed list
    std::optional<WindowRect> windowPos; // the window's normal rectangle
};

// Writes every value in the program's fixed order. False (with a reason)
// when the store could not be written.
bool SaveSettings(const AppSettings& s, const SaveExtras& extras, std::string* error);

// "%ld,%ld,%ld,%ld" -> left, top, right, bottom; anything else is unusable.
std::optional<WindowRect> ParseWindowPos(const std::string& text);
