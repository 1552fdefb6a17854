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
    // Decoded through picture.h, never by CImageObject.
    kImageWebp = 5,
    kImageSvg = 6,
    kImageAvif = 7,
    kImageJxl = 8,
    kImageHeif = 9,
};

// The colour transparent PNG pixels get when the caller names none
// (0x00RRGGBB).
constexpr uint32_t kImageDefaultBackground = 0x1f7fff;

// A picture whose width x height passes this many pixels is treated as
// unreadable by every decoder, so no file can exhaust memory.
// Default 2^28; the program sets it from its settings at start.
void SetImagePixelLimit(uint64_t pixels);
uint64_t GetImagePixelLimit();

// A device-independent bitmap: rows stored top-down here, each row
// `Stride()` bytes; images of 8 bits or fewer per pixel carry a colour table
// of up to 256 entries (0x00RRGGBB each); 24 bpp rows are blue, green, red.
// Pixels of fewer than 8 bits are packed with the leftmost pixel in the high
// bits, as in a BMP.
//
// What a load gives:
// - GIF: 8 bpp with the image's local colour table, or the global one when
//   the image has none (a file with neither is unreadable). Of several
//   images the last is kept, at its own size. The index that a graphic
//   control extension marks transparent gets black in the colour table.
//   A file that ends after a complete image without its trailer still loads;
//   an image cut short does not.
// - PNG: palette images keep their depth (1, 2, 4 or 8) and palette;
//   opaque grayscale becomes 8 bpp with a 256-gray table (entry i = gray i),
//   whatever its bit depth: a gray PNG has no palette to keep, so lower
//   depths are scaled up to 8 bits; colour becomes 24 bpp. 16-bit samples
//   are cut to their high byte. Transparency (alpha or tRNS) is composited
//   over red 31, green 127, blue 255 at gamma 1.0, on the samples as stored
//   whatever gamma the file states (as the other formats are): in the palette of a
//   palette image, and by turning a transparent gray image into 24 bpp, since
//   the background is not a gray. SetBackground() names another colour for
//   both formats: the GIF's transparent index then gets that colour.
class CImageObject {
public:
    CImageObject() = default;

    // Nonzero on success; 0 when the file cannot be opened, is not of that
    // type, is damaged, or is too large. Only kImageGif and kImagePng load.
    // A failed load leaves the object empty.
    int Load(const std::string& path, int type);
    int LoadFromMemory(const uint8_t* data, size_t size, int type);

    // The colour (0x00RRGGBB) transparent pixels of the next loads are
    // composed over, instead of each format's own default.
    void SetBackground(uint32_t rgb)
    {
        m_Background = rgb;
        m_HasBackground = true;
    }

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int Depth() const { return m_Depth; }

    // Only kImageBmp saves: a 14-byte file header, a 40-byte info header,
    // the colour table when there is one, and the rows bottom-up, each padded
    // to 4 bytes. The file is written under a temporary name and renamed into
    // place, so a symbolic link at the destination is replaced, never written
    // through. Nonzero on success.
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
    uint32_t m_Background = kImageDefaultBackground;
    bool m_HasBackground = false;
    friend struct ImageLoaderAccess;
};
