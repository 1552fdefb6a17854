#include "list/wallpaperentry.h"

#include <sys/stat.h>

#include <utility>

CWallpaperEntry::CWallpaperEntry(const std::string& path) : m_Path(path)
{
    if (HasLineBreak(path))
        return;
    ImageFacts facts = ProbeImageFile(path);
    m_Width = facts.width;
    m_Height = facts.height;
    m_Size = facts.size;
    m_BitsPerPixel = facts.bitsPerPixel;
    m_ImageType = facts.imageType;
}

CWallpaperEntry::CWallpaperEntry(std::string path, int width, int height, int size,
                                 int bitsPerPixel, int tileMode, uint32_t bkColor,
                                 int useDefaultBkColor, int imageType, int shown)
    : m_Width(width), m_Height(height), m_Size(size), m_BitsPerPixel(bitsPerPixel),
      m_TileMode(tileMode), m_ImageType(imageType), m_Shown(shown), m_BkColor(bkColor),
      m_UseDefaultBkColor(useDefaultBkColor), m_Path(std::move(path))
{}

CWallpaperEntry::CWallpaperEntry(const CWallpaperEntry& other) : m_Path(other.m_Path)
{
    CopyFacts(other);
}

CWallpaperEntry::CWallpaperEntry(CWallpaperEntry&& other) noexcept : m_Path(std::move(other.m_Path))
{
    CopyFacts(other);
}

CWallpaperEntry& CWallpaperEntry::operator=(const CWallpaperEntry& other)
{
    if (this != &other) {
        CopyFacts(other);
        m_Path = other.m_Path;
    }
    return *this;
}

CWallpaperEntry& CWallpaperEntry::operator=(CWallpaperEntry&& other) noexcept
{
    if (this != &other) {
        CopyFacts(other);
        m_Path = std::move(other.m_Path);
    }
    return *this;
}

void CWallpaperEntry::CopyFacts(const CWallpaperEntry& other)
{
    m_Width = other.m_Width;
    m_Height = other.m_Height;
    m_Size = other.m_Size;
    m_BitsPerPixel = other.m_BitsPerPixel;
    m_TileMode = other.m_TileMode;
    m_ImageType = other.m_ImageType;
    m_Shown = other.m_Shown;
    m_BkColor = other.m_BkColor;
    m_UseDefaultBkColor = other.m_UseDefaultBkColor;
}

std::string CWallpaperEntry::GetTitle() const
{
    size_t slash = m_Path.rfind('/');
    return slash == std::string::npos ? m_Path : m_Path.substr(slash + 1);
}

const std::string& CWallpaperEntry::GetDisplayText(bool marked, bool fullPath)
{
    m_DisplayText = fullPath ? m_Path : GetTitle();
    if (marked)
        m_DisplayText += " *";
    return m_DisplayText;
}

bool CWallpaperEntry::IsInfoKnown() const
{
    return !m_Path.empty() && m_Width != -1 && m_Height != -1 && m_Size != -1 &&
           m_BitsPerPixel != -1;
}

bool CWallpaperEntry::IsUsable() const
{
    struct stat st {};
    // A folder has a size too on Linux, but the rotation must never pick it.
    return !m_Path.empty() && stat(m_Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size != 0;
}
