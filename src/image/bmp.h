#pragma once

// Reading Windows BMP files into 32-bit pixels for the desktop back ends and
// the thumbnail: 1, 4, 8, 16, 24 and 32 bpp, RLE4 and RLE8, bit-field masks,
// bottom-up and top-down rows. Pictures over the pixel limit of imagelib.h
// are refused.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BmpPixels {
    int width = 0;
    int height = 0;                // always positive here
    std::vector<uint32_t> argb;   // width x height, top row first, 0xAARRGGBB, alpha 0xff
};

std::optional<BmpPixels> ReadBmpFile(const std::string& path, std::string* error = nullptr);
std::optional<BmpPixels> ReadBmpMemory(const uint8_t* data, size_t size, std::string* error = nullptr);
