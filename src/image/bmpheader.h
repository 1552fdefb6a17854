#pragma once

// The one reader of BMP file and info headers, for everything that looks
// inside a BMP: the entry probe, the check before a bitmap becomes the
// wallpaper, the decoder and the desktop back ends. Info headers of 12 bytes
// (the OS/2 1.x core header, 16-bit sizes, 3-byte colour table entries),
// 16 and 64 bytes (OS/2 2.x) and 40 to 124 bytes (Windows, with bit-field
// masks inside from 52 bytes on or after a 40-byte header) are understood.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum : uint32_t {
    kBmpRgb = 0,
    kBmpRle8 = 1,
    kBmpRle4 = 2,
    kBmpBitFields = 3,
    kBmpJpeg = 4, // the pixel data is a whole JPEG file (Windows headers only)
    kBmpPng = 5,  // ... or a whole PNG file
    kBmpAlphaBitFields = 6,
};

struct BmpHeader {
    uint32_t fileSize = 0;    // as the file header states it
    uint32_t pixelOffset = 0; // where the pixel data starts
    uint32_t infoSize = 0;    // the info header's own size
    int32_t width = 0;        // as stored
    int32_t height = 0;       // as stored: negative for top-down rows
    int bitsPerPixel = 0;
    uint32_t compression = kBmpRgb; // in the Windows numbering; OS/2 codes past RLE4 are refused
    uint32_t coloursUsed = 0;
    size_t paletteStart = 0; // file offset of the colour table
    int paletteEntrySize = 4;
    uint32_t masks[3] = {}; // red, green, blue; zero unless the file gives them
    bool haveMasks = false;

    int64_t Rows() const { return height < 0 ? -int64_t(height) : height; }
    bool TopDown() const { return height < 0; }
    bool IsRle() const { return compression == kBmpRle8 || compression == kBmpRle4; }
    bool IsEmbedded() const { return compression == kBmpJpeg || compression == kBmpPng; }
    // Bytes of one uncompressed row, padded to 4.
    uint64_t Stride() const
    {
        return (uint64_t(uint32_t(width)) * uint32_t(bitsPerPixel) + 31) / 32 * 4;
    }
};

// Enough leading bytes of a file for every header this reader understands:
// the file header, the largest info header and masks after a 40-byte one.
constexpr size_t kBmpHeadBytes = 14 + 124 + 16;

// Reads the headers from the first bytes of a file (fewer than
// kBmpHeadBytes at the end of a short file). Fails, with a short reason,
// when the data is not a BMP, a header is cut short or the header's size is
// not one of those above. Says nothing yet about whether the depth and
// compression can be decoded: see BmpFormatDecodable.
std::optional<BmpHeader> ParseBmpHeader(const uint8_t* data, size_t size,
                                        std::string* error = nullptr);

// True for the depths and compressions the decoder draws, with a positive
// width and a height other than 0.
bool BmpFormatDecodable(const BmpHeader& h, std::string* error = nullptr);

// The colour table of a 1, 4 or 8 bpp picture as 0xffRRGGBB, from `head`,
// the first headSize bytes of the file: as many entries as the header
// declares (all the depth allows when it says 0, never more than 256) that
// lie before the pixel data and within `head`. Pixels whose index is past
// the table are black.
std::vector<uint32_t> ReadBmpPalette(const BmpHeader& h, const uint8_t* head, size_t headSize);
