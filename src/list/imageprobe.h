#pragma once

// Finds an image file's type and facts by its content, never by its name.
// BMP first (only its headers), then JPEG (only its header), then
// GIF and PNG (decoded whole by the image library), then WebP, SVG, AVIF,
// JPEG XL and HEIF (only their headers; an SVG is parsed, not drawn).

#include <cstddef>
#include <cstdint>
#include <string>

enum : int {
    kImageTypeUnknown = 0,
    kImageTypeBmp = 1,
    kImageTypeJpeg = 2,
    kImageTypeGif = 3,
    kImageTypePng = 4,
    kImageTypeWebp = 5,
    kImageTypeSvg = 6, // SVG and SVGZ
    kImageTypeAvif = 7,
    kImageTypeJxl = 8,
    kImageTypeHeif = 9, // HEIF and HEIC
};

// The image library's type for a list type of 5 to 9, else -1.
int PictureLibraryType(int imageType);

// -1 marks a fact as unknown; a failed probe leaves everything so.
struct ImageFacts {
    int imageType = kImageTypeUnknown;
    int width = -1;
    int height = -1;
    int size = -1;
    int bitsPerPixel = -1;
};

ImageFacts ProbeImageFile(const std::string& path);
ImageFacts ProbeImageMemory(const uint8_t* data, size_t size);
