#include "image/bmpheader.h"

#include <algorithm>

namespace {

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::optional<BmpHeader> Fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

std::optional<BmpHeader> ParseBmpHeader(const uint8_t* data, size_t size, std::string* error)
{
    if (!data || size < 18 || data[0] != 'B' || data[1] != 'M')
        return Fail(error, "not a BMP file");
    BmpHeader h;
    h.fileSize = Le32(data + 2);
    h.pixelOffset = Le32(data + 10);
    h.infoSize = Le32(data + 14);
    const uint8_t* p = data + 14;
    const bool core = h.infoSize == 12;
    const bool os2v2 = h.infoSize == 16 || h.infoSize == 64;
    if (!core && !os2v2 && (h.infoSize < 40 || h.infoSize > 124))
        return Fail(error, "unsupported BMP header");
    if (size < 14 + size_t(h.infoSize))
        return Fail(error, "truncated BMP header");
    h.paletteStart = 14 + size_t(h.infoSize);

    if (core) {
        h.width = Le16(p + 4);
        h.height = Le16(p + 6);
        h.bitsPerPixel = Le16(p + 10);
        h.paletteEntrySize = 3;
        return h;
    }
    h.width = int32_t(Le32(p + 4));
    h.height = int32_t(Le32(p + 8));
    h.bitsPerPixel = Le16(p + 14);
    if (h.infoSize == 16)
        return h;
    h.compression = Le32(p + 16);
    h.coloursUsed = Le32(p + 32);
    if (h.infoSize == 64 && h.compression > kBmpRle4) {
        // OS/2 numbers 3 and 4 differently (Huffman 1D, RLE24): nothing here
        // decodes them, so they must not pass for bit fields or JPEG.
        return Fail(error, "unsupported OS/2 BMP compression");
    }
    if (h.compression == kBmpBitFields || h.compression == kBmpAlphaBitFields) {
        const uint8_t* m = p + 40;
        if (h.infoSize < 52) {
            // After a 40-byte header the masks follow it: red, green, blue
            // (and alpha).
            const size_t extra = h.compression == kBmpAlphaBitFields ? 16 : 12;
            if (size < h.paletteStart + extra)
                return Fail(error, "truncated BMP header");
            m = data + h.paletteStart;
            h.paletteStart += extra;
        }
        h.masks[0] = Le32(m), h.masks[1] = Le32(m + 4), h.masks[2] = Le32(m + 8);
        h.haveMasks = true;
    }
    return h;
}

bool BmpFormatDecodable(const BmpHeader& h, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    if (h.IsEmbedded())
        return fail(h.compression == kBmpJpeg ? "BMP with embedded JPEG data is not supported"
                                              : "BMP with embedded PNG data is not supported");
    const int bpp = h.bitsPerPixel;
    const bool validDepth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    bool validCompression = false;
    switch (h.compression) {
    case kBmpRgb:
        validCompression = true;
        break;
    case kBmpRle8:
        validCompression = bpp == 8;
        break;
    case kBmpRle4:
        validCompression = bpp == 4;
        break;
    case kBmpBitFields:
    case kBmpAlphaBitFields:
        validCompression = bpp == 16 || bpp == 32;
        break;
    }
    if (!validDepth || !validCompression)
        return fail("unsupported BMP format");
    if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN)
        return fail("bad BMP size");
    return true;
}

std::vector<uint32_t> ReadBmpPalette(const BmpHeader& h, const uint8_t* head, size_t headSize)
{
    std::vector<uint32_t> palette;
    if (h.bitsPerPixel > 8)
        return palette;
    uint32_t count = h.coloursUsed ? h.coloursUsed : 1u << h.bitsPerPixel;
    count = std::min(count, 256u);
    const size_t start = h.paletteStart;
    const size_t end = h.pixelOffset > start ? std::min<size_t>(h.pixelOffset, headSize) : headSize;
    const size_t fits = end > start ? (end - start) / size_t(h.paletteEntrySize) : 0;
    count = uint32_t(std::min<size_t>(count, fits));
    palette.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = head + start + size_t(i) * size_t(h.paletteEntrySize);
        palette.push_back(0xff000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
    }
    return palette;
}
