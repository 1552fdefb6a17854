#pragma once

// The picture types the desktops ship beyond BMP, JPEG, GIF and PNG: WebP,
// SVG (and gzipped SVGZ), AVIF, JPEG XL and HEIF/HEIC, each decoded by its
// own library (libwebp, librsvg, libavif, libjxl, libheif) and written as
// the 24-bit (8-bit for a grey picture) BMP the desktops are shown.
// Recognised by content only. Plain C++.

#include "image/imagelib.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What a file's header says, without decoding its pixels. An SVG without a
// size of its own has width and height -1.
struct PictureHeader {
    int width = -1;
    int height = -1;
    int bitsPerPixel = 24; // 8 for an opaque grey picture
};

struct PictureOptions {
    // Transparent pixels are composed over this colour (0x00RRGGBB).
    uint32_t background = kImageDefaultBackground;
    // Where an SVG is drawn: stretched to screenWidth x screenHeight when
    // fillScreen is set, at its own size otherwise, and at the screen's size
    // when it has none (1024 x 768 when no screen is given). Never past the
    // pixel limit: a larger size is scaled down, keeping its shape.
    int screenWidth = 0;
    int screenHeight = 0;
    bool fillScreen = false;
};

// A decoded picture handed out row by row, so a writer can go bottom-up
// without a second copy of the pixels.
class DecodedPicture {
public:
    virtual ~DecodedPicture() = default;
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int Depth() const { return m_Depth; } // 24 (blue, green, red) or 8 (grey)
    // Row y (0 the top), transparency already composed: Width() * Depth() / 8
    // bytes into out. False when the picture proves damaged there.
    virtual bool FillRow(int y, uint8_t* out) = 0;

protected:
    int m_Width = 0;
    int m_Height = 0;
    int m_Depth = 24;
};

// kImageWebp ... kImageHeif for data that starts as such a file, else -1.
// Looks only at the first bytes (an SVGZ is inflated no further than its
// first 64 KB).
int SniffPictureType(const uint8_t* data, size_t size);

// The header of data of the given type; nothing when it is not one or its
// header is damaged. Pictures over the pixel limit have a header too.
std::optional<PictureHeader> ProbePicture(const uint8_t* data, size_t size, int type);

// Decodes data of the given type; nothing when it is damaged, of another
// type, or over the pixel limit, which is checked against the header before
// any pixel is decoded. Keeps pointers into data: it must outlive the result.
std::unique_ptr<DecodedPicture> DecodePicture(const uint8_t* data, size_t size, int type,
                                              const PictureOptions& options);

// Decodes the file and writes it as BMP at destination (atomically, as
// CImageObject::Save does). 1 when the BMP was written, 0 otherwise.
int ConvertPictureToBmp(const std::string& source, const std::string& destination, int type,
                        const PictureOptions& options);

// The library version each decoder runs with, for the About box.
std::string PictureLibraryVersions();
