#pragma once

// The image library: loads GIF and PNG files into an uncompressed bitmap in
// memory and writes such a bitmap as a Windows BMP file. Plain C++.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Type numbers the callers pass.
enum ImageLibType : int {
    kImageBmp = 0,
    kImageJpeg = 1,
    kImageGif = 2,
    kImageXpm = 3,
    kImagePng = 4,
};

// A picture whose width x height passes this many pixels is treated as
// unreadable by every decoder, so no file can exhaust memory.
// Default 2^28; the program sets it from its settings at start.
void SetImagePixelLimit(uint64_t pixels);
uint64_t GetImagePixelLimit();

// A device-independent bitmap: rows stored top-down here, each row
// `Stride()` bytes; 8 bpp images carry a colour table of up to 256 entries
// (0x00RRGGBB each); 24 bpp rows are blue, green, red.
class CImageObject {
public:
    CImageObject() = default;

    // Nonzero on success; 0 when the file cannot be opened, is not of that
    // type, or is too large. Only kImageGif and kImagePng load.
    int Load(const std::string& path, int type);
    int LoadFromMemory(const uint8_t* data, size_t size, int type);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int Depth() const { return m_Depth; }

    // Only kImageBmp saves: a 14-byte file header, a 40-byte info header,
    // the colour table when there is one, and the rows bottom-up, each padded
    // to 4 bytes. Nonzero on success.
    int Save(const std::string& path, int type) const;

    const std::vector<uint32_t>& Palette() const { return m_Palette; }
    const uint8_t* Row(int y) const { return m_Pixels.data() + static_cast<size_t>(y) * Stride(); }
    size_t Stride() const { return (static_cast<size_t>(m_Width) * m_Depth + 7) / 8; }

private:
    int m_Width = 0;
    int m_Height = 0;
    int m_Depth = 0;
    std::vector<uint32_t> m_Palette;
    std::vector<uint8_t> m_Pixels;
    friend struct ImageLoaderAccess;
};
