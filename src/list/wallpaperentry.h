#pragma once

// One image file of a wallpaper list: its path, the facts read from the
// file and the display options the user sets for it.

#include "list/imageprobe.h"

#include <cstdint>
#include <string>
#include <string_view>

enum : int {
    kTileNever = 0, // centred
    kTileAlways = 1,
    kTileDefault = 2, // the program's TileSmall and Scale settings decide
    kTileScale = 3,   // stretched to the screen
    // Scaled keeping the picture's shape: the whole picture as large as the
    // screen allows, on its colour; or covering the screen, the overflow cut
    // off equally on both sides.
    kTileFit = 4,
    kTileFill = 5,
};

// True for a path with a line feed or a carriage return: the list file
// keeps one entry a line and could not store it, so no such path enters a
// list.
inline bool HasLineBreak(std::string_view path)
{
    return path.find_first_of("\r\n") != std::string_view::npos;
}

class CWallpaperEntry {
public:
    CWallpaperEntry() = default;
    // Probes the file for its type and facts (see imageprobe.h). A path with
    // a line break is not probed: its facts stay unknown, so no command that
    // adds files keeps it.
    explicit CWallpaperEntry(const std::string& path);
    // Takes the facts as given, without opening the file: a list file's line.
    CWallpaperEntry(std::string path, int width, int height, int size, int bitsPerPixel,
                    int tileMode, uint32_t bkColor, int useDefaultBkColor, int imageType,
                    int shown);

    // The display text belongs to the object, not to the value: copies and
    // assignments leave it alone.
    CWallpaperEntry(const CWallpaperEntry& other);
    CWallpaperEntry(CWallpaperEntry&& other) noexcept;
    CWallpaperEntry& operator=(const CWallpaperEntry& other);
    CWallpaperEntry& operator=(CWallpaperEntry&& other) noexcept;

    const std::string& GetPath() const { return m_Path; }
    // The file name with its extension; empty for an empty path or one that
    // ends in a slash.
    std::string GetTitle() const;
    // The list box's text: the title or the full path, with " *" when marked.
    // Kept in the entry whole, however long the path.
    const std::string& GetDisplayText(bool marked, bool fullPath);
    bool IsInfoKnown() const;
    // The file exists, is a regular file (not a folder) and is not empty.
    bool IsUsable() const;

    int m_Width = -1;
    int m_Height = -1; // as a BMP stores it: negative for top-down rows
    int m_Size = -1;
    int m_BitsPerPixel = -1;
    int m_TileMode = kTileDefault;
    int m_ImageType = kImageTypeUnknown;
    int m_Shown = 0;
    uint32_t m_BkColor = 0; // 0x00BBGGRR
    int m_UseDefaultBkColor = 1;
    std::string m_Path;

private:
    // Everything of the value but the path.
    void CopyFacts(const CWallpaperEntry& other);

    std::string m_DisplayText;
};
