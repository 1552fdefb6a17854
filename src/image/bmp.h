#pragma once

// Reading Windows BMP files into 32-bit pixels for the desktop back ends and
// the thumbnail: 1, 4, 8, 16, 24 and 32 bpp, RLE4 and RLE8, bit-field masks
// (after a 40-byte header or inside V2 to V5 headers), OS/2 12-byte core
// headers, bottom-up and top-down rows. Alpha is not used. Pictures over the
// pixel limit of imagelib.h are refused before anything is allocated.
//
// Damage: an uncompressed file that lacks any of its rows fails, so no half
// picture reaches the desktop. Run-length data may end early or without its
// end-of-bitmap code, as many writers leave it out: the pixels it never
// reaches, like those its delta codes skip, take colour index 0. Indices past
// the colour table are black. On failure `error` gets a short reason.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BmpPixels {
    int width = 0;
    int height = 0;             // always positive here
    std::vector<uint32_t> argb; // width x height, top row first, 0xAARRGGBB, alpha 0xff
};

std::optional<BmpPixels> ReadBmpFile(const std::string& path, std::string* error = nullptr);
std::optional<BmpPixels> ReadBmpMemory(const uint8_t* data, size_t size,
                                       std::string* error = nullptr);

// A palette picture (1, 4 or 8 bpp, run-length or not) as its colour
// indices, one byte a pixel, with its colour table: the picture ReadBmpFile
// gives is palette[index] (black past the table), in a quarter of the memory.
struct BmpIndexed {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> palette; // 0xAARRGGBB, alpha 0xff, at most 256 entries
    std::vector<uint8_t> index;    // width x height, top row first
};

// Fails, besides for the reasons ReadBmpFile fails, for a picture of more
// than 8 bpp.
std::optional<BmpIndexed> ReadBmpIndexedFile(const std::string& path, std::string* error = nullptr);
std::optional<BmpIndexed> ReadBmpIndexedMemory(const uint8_t* data, size_t size,
                                               std::string* error = nullptr);
