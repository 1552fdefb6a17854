#include "image/bmp.h"

#include "image/imageio.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>
#include <sys/stat.h>

namespace {

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::optional<BmpPixels> Fail(std::string* error, const char* why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

// One colour channel of a 16 or 32 bpp pixel, scaled to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (m) {
            shift = std::countr_zero(m);
            bits = int(std::bit_width(m >> shift));
        }
    }
    uint32_t Take(uint32_t pixel) const
    {
        if (!bits)
            return 0;
        uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return (v >> (bits - 8)) & 0xff;
        return v * 255 / ((1u << bits) - 1);
    }
};

struct Layout {
    int64_t width = 0;
    int64_t height = 0; // positive
    bool topDown = false;
    int bpp = 0;
    uint32_t compression = kRgb;
    uint32_t pixelOffset = 0;
    std::vector<uint32_t> palette;
    Channel red, green, blue;
};

class Picture {
public:
    Picture(const Layout& layout, BmpPixels& out) : m_Layout(layout), m_Out(out) {}

    // y counts file rows, the bottom row first unless the picture is top-down.
    uint32_t* Row(int64_t y)
    {
        int64_t top = m_Layout.topDown ? y : m_Layout.height - 1 - y;
        return m_Out.argb.data() + size_t(top) * size_t(m_Layout.width);
    }
    uint32_t Colour(uint32_t index) const
    {
        return index < m_Layout.palette.size() ? m_Layout.palette[index] : 0xff000000u;
    }

private:
    const Layout& m_Layout;
    BmpPixels& m_Out;
};

void DecodeRows(const Layout& l, const uint8_t* data, size_t stride, Picture& picture)
{
    for (int64_t y = 0; y < l.height; ++y) {
        const uint8_t* s = data + size_t(y) * stride;
        uint32_t* d = picture.Row(y);
        switch (l.bpp) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / l.bpp;
            const uint32_t mask = (1u << l.bpp) - 1;
            for (int64_t x = 0; x < l.width; ++x) {
                int shift = 8 - l.bpp * int(x % perByte + 1);
                d[x] = picture.Colour((s[x / perByte] >> shift) & mask);
            }
            break;
        }
        case 24:
            for (int64_t x = 0; x < l.width; ++x, s += 3)
                d[x] = 0xff000000u | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
            break;
        case 16:
        case 32:
            for (int64_t x = 0; x < l.width; ++x) {
                uint32_t p = l.bpp == 16 ? Le16(s + 2 * x) : Le32(s + 4 * x);
                d[x] = 0xff000000u | l.red.Take(p) << 16 | l.green.Take(p) << 8 | l.blue.Take(p);
            }
            break;
        }
    }
}

// Run-length data ends at its end-of-bitmap code; a file cut short, or one
// that leaves the code out, ends where its data ends. Pixels that the codes
// skip (delta, early end of line) keep colour index 0.
void DecodeRle(const Layout& l, const uint8_t* p, size_t n, Picture& picture)
{
    const bool four = l.compression == kRle4;
    int64_t x = 0;
    int64_t y = 0;
    auto put = [&](uint32_t index) {
        if (x < l.width && y < l.height)
            picture.Row(y)[x] = picture.Colour(index);
        ++x;
    };
    size_t i = 0;
    while (i + 2 <= n && y < l.height) {
        uint8_t count = p[i];
        uint8_t value = p[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count && x < l.width; ++k)
                put(four ? (k & 1 ? value & 0x0f : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 2 > n)
                break;
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {
            size_t bytes = four ? (value + 1u) / 2 : value;
            for (int k = 0; k < value && i + size_t(four ? k / 2 : k) < n; ++k) {
                uint8_t b = p[i + size_t(four ? k / 2 : k)];
                put(four ? (k & 1 ? b & 0x0f : b >> 4) : b);
            }
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

std::optional<BmpPixels> ReadLayout(const uint8_t* data, size_t size, Layout& l, std::string* error)
{
    if (!data || size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        return Fail(error, "not a BMP file");
    l.pixelOffset = Le32(data + 10);
    const uint32_t headerSize = Le32(data + 14);
    const uint8_t* h = data + 14;
    size_t paletteStart = 14 + size_t(headerSize);
    int entrySize = 4;
    uint32_t colours = 0;
    uint32_t masks[3] = {};
    bool haveMasks = false;

    if (headerSize == 12) {
        // The OS/2 1.x core header: 16-bit sizes, 3-byte colour table entries.
        l.width = Le16(h + 4);
        l.height = Le16(h + 6);
        l.bpp = Le16(h + 10);
        entrySize = 3;
    } else if (headerSize >= 40 && headerSize <= 124) {
        if (size < paletteStart)
            return Fail(error, "truncated BMP header");
        l.width = int32_t(Le32(h + 4));
        int32_t height = int32_t(Le32(h + 8));
        if (height == INT32_MIN)
            return Fail(error, "bad BMP size");
        l.topDown = height < 0;
        l.height = height < 0 ? -int64_t(height) : height;
        l.bpp = Le16(h + 14);
        l.compression = Le32(h + 16);
        colours = Le32(h + 32);
        if (headerSize == 64 && l.compression > kRle4)
            return Fail(error, "unsupported OS/2 BMP compression");
        if (l.compression == kBitFields || l.compression == kAlphaBitFields) {
            if (headerSize >= 52) {
                const uint8_t* m = h + 40;
                masks[0] = Le32(m), masks[1] = Le32(m + 4), masks[2] = Le32(m + 8);
            } else {
                // Masks follow a 40-byte header: red, green, blue (and alpha).
                size_t extra = l.compression == kAlphaBitFields ? 16 : 12;
                if (size < paletteStart + extra)
                    return Fail(error, "truncated BMP header");
                const uint8_t* m = data + paletteStart;
                masks[0] = Le32(m), masks[1] = Le32(m + 4), masks[2] = Le32(m + 8);
                paletteStart += extra;
            }
            haveMasks = true;
        }
    } else {
        return Fail(error, "unsupported BMP header");
    }

    const bool validDepth =
        l.bpp == 1 || l.bpp == 4 || l.bpp == 8 || l.bpp == 16 || l.bpp == 24 || l.bpp == 32;
    bool validCompression = false;
    switch (l.compression) {
    case kRgb:
        validCompression = true;
        break;
    case kRle8:
        validCompression = l.bpp == 8;
        break;
    case kRle4:
        validCompression = l.bpp == 4;
        break;
    case kBitFields:
    case kAlphaBitFields:
        validCompression = l.bpp == 16 || l.bpp == 32;
        break;
    }
    if (!validDepth || !validCompression)
        return Fail(error, "unsupported BMP format");
    if (l.width <= 0 || l.height <= 0)
        return Fail(error, "bad BMP size");
    if (!imageio::PixelsAllowed(uint64_t(l.width), uint64_t(l.height)))
        return Fail(error, "BMP picture over the pixel limit");

    if (l.bpp <= 8) {
        uint32_t count = colours ? colours : 1u << l.bpp;
        count = std::min(count, 256u);
        size_t end = l.pixelOffset > paletteStart ? std::min<size_t>(l.pixelOffset, size) : size;
        size_t fits = end > paletteStart ? (end - paletteStart) / size_t(entrySize) : 0;
        count = uint32_t(std::min<size_t>(count, fits));
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = data + paletteStart + size_t(i) * size_t(entrySize);
            l.palette.push_back(0xff000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
        }
    } else if (l.bpp == 16 || l.bpp == 32) {
        if (!haveMasks) {
            if (l.bpp == 16)
                masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
            else
                masks[0] = 0xff0000, masks[1] = 0x00ff00, masks[2] = 0x0000ff;
        }
        l.red = Channel(masks[0]);
        l.green = Channel(masks[1]);
        l.blue = Channel(masks[2]);
    }
    if (l.pixelOffset >= size)
        return Fail(error, "truncated BMP file: no pixel data");
    return BmpPixels{};
}

} // namespace

std::optional<BmpPixels> ReadBmpMemory(const uint8_t* data, size_t size, std::string* error)
{
    Layout l;
    if (!ReadLayout(data, size, l, error))
        return std::nullopt;
    const uint8_t* pixels = data + l.pixelOffset;
    const size_t available = size - l.pixelOffset;
    const bool rle = l.compression == kRle4 || l.compression == kRle8;
    // Width and height are within the pixel limit, so this cannot wrap.
    const uint64_t stride = (uint64_t(l.width) * uint64_t(l.bpp) + 31) / 32 * 4;
    if (!rle && stride * uint64_t(l.height) > available)
        return Fail(error, "truncated BMP file");

    BmpPixels out;
    try {
        out.argb.assign(size_t(l.width) * size_t(l.height), 0xff000000u);
    } catch (const std::bad_alloc&) {
        return Fail(error, "out of memory for the BMP picture");
    }
    out.width = int(l.width);
    out.height = int(l.height);
    Picture picture(l, out);
    if (rle) {
        std::fill(out.argb.begin(), out.argb.end(), picture.Colour(0));
        DecodeRle(l, pixels, available, picture);
    } else {
        DecodeRows(l, pixels, size_t(stride), picture);
    }
    return out;
}

std::optional<BmpPixels> ReadBmpFile(const std::string& path, std::string* error)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return Fail(error, "cannot open the file");
    struct stat st {};
    std::vector<uint8_t> bytes;
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        try {
            bytes.resize(size_t(st.st_size));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    ok = ok && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    if (!ok)
        return Fail(error, "cannot read the file");
    return ReadBmpMemory(bytes.data(), bytes.size(), error);
}
