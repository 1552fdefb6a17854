#pragma once

// Tiny image files made in memory, so each probe case shows its bytes.

#include <cstdint>
#include <string>

namespace fixtures {

// A 14 + 40 byte header and nothing else: all the probe reads.
std::string BmpHeader(int32_t width, int32_t height, uint16_t bitsPerPixel, uint32_t fileSize);
// The file header and an info header of infoSize bytes: 12 (the OS/2 core
// header, 16-bit sizes), 16 or 64 (OS/2 2.x), 40 and up (Windows).
std::string BmpHeaderOfSize(uint32_t infoSize, int32_t width, int32_t height, uint16_t bitsPerPixel,
                            uint32_t fileSize, uint32_t compression = 0);
// A 1 x 1 GIF89a with a two-colour global table.
std::string Gif1x1();
// A palette PNG of the given bit depth (1, 2, 4 or 8).
std::string PalettePng(int width, int height, int bitDepth);
std::string Jpeg(int width, int height, bool grayscale);
// A JPEG whose frame header announces another size than its data holds:
// the header is all a probe reads.
std::string JpegClaiming(uint16_t width, uint16_t height, bool grayscale);

} // namespace fixtures
