#include "image/bmp.h"

#include "image/bmpheader.h"
#include "image/imageio.h"
#include "platform/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <new>

namespace {

constexpr uint32_t kRgb = kBmpRgb;
constexpr uint32_t kRle8 = kBmpRle8;
constexpr uint32_t kRle4 = kBmpRle4;

uint16_t Le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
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

// Where decoded pixels go: 0xAARRGGBB colours, or for a palette picture
// its colour indices, one byte each.
template <typename Pixel> class Picture {
public:
    Picture(const Layout& layout, std::vector<Pixel>& out) : m_Layout(layout), m_Out(out) {}

    // y counts file rows, the bottom row first unless the picture is top-down.
    Pixel* Row(int64_t y)
    {
        int64_t top = m_Layout.topDown ? y : m_Layout.height - 1 - y;
        return m_Out.data() + size_t(top) * size_t(m_Layout.width);
    }
    Pixel Colour(uint32_t index) const
    {
        if constexpr (sizeof(Pixel) == 1)
            return Pixel(index);
        else
            return index < m_Layout.palette.size() ? m_Layout.palette[index] : 0xff000000u;
    }

private:
    const Layout& m_Layout;
    std::vector<Pixel>& m_Out;
};

template <typename Pixel>
void DecodeRow(const Layout& l, const uint8_t* s, Pixel* d, const Picture<Pixel>& picture)
{
    if (l.bpp <= 8) {
        const int perByte = 8 / l.bpp;
        const uint32_t mask = (1u << l.bpp) - 1;
        for (int64_t x = 0; x < l.width; ++x) {
            int shift = 8 - l.bpp * int(x % perByte + 1);
            d[x] = picture.Colour((s[x / perByte] >> shift) & mask);
        }
        return;
    }
    if constexpr (sizeof(Pixel) == 4) {
        switch (l.bpp) {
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

// The pixel data, from memory or from a file, read front to back with a cap
// on how much is read: a file is never taken in whole, only a buffer's
// worth at a time.
class PixelStream {
public:
    static PixelStream Memory(const uint8_t* data, size_t size)
    {
        PixelStream s;
        s.m_Data = data;
        s.m_Left = size;
        return s;
    }
    static PixelStream File(int fd, uint64_t offset, uint64_t length)
    {
        PixelStream s;
        s.m_Fd = fd;
        s.m_Offset = offset;
        s.m_Left = length;
        return s;
    }

    // n contiguous bytes, or nullptr when fewer are left.
    const uint8_t* Next(size_t n)
    {
        if (m_Fd < 0) {
            if (n > m_Left)
                return nullptr;
            const uint8_t* p = m_Data;
            m_Data += n, m_Left -= n;
            return p;
        }
        if (!Fill(n))
            return nullptr;
        const uint8_t* p = m_Buffer.data() + m_Pos;
        m_Pos += n;
        return p;
    }
    int Get()
    {
        const uint8_t* p = Next(1);
        return p ? *p : -1;
    }

private:
    // Makes n bytes available at m_Pos.
    bool Fill(size_t n)
    {
        const size_t have = m_End - m_Pos;
        if (have >= n)
            return true;
        if (n - have > m_Left)
            return false;
        const size_t want = size_t(std::min<uint64_t>(std::max(n, kChunk), have + m_Left));
        if (m_Pos > 0) {
            std::copy(m_Buffer.begin() + long(m_Pos), m_Buffer.begin() + long(m_End),
                      m_Buffer.begin());
            m_End = have, m_Pos = 0;
        }
        if (m_Buffer.size() < want)
            m_Buffer.resize(want);
        while (m_End < n) {
            const size_t ask = size_t(std::min<uint64_t>(want - m_End, m_Left));
            ssize_t got = pread(m_Fd, m_Buffer.data() + m_End, ask, off_t(m_Offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            m_End += size_t(got), m_Offset += uint64_t(got), m_Left -= uint64_t(got);
        }
        return true;
    }

    static constexpr size_t kChunk = 1 << 16;
    const uint8_t* m_Data = nullptr;
    int m_Fd = -1;
    uint64_t m_Offset = 0;
    uint64_t m_Left = 0;
    std::vector<uint8_t> m_Buffer;
    size_t m_Pos = 0;
    size_t m_End = 0;
};

// Run-length data ends at its end-of-bitmap code; a file cut short, or one
// that leaves the code out, ends where its data ends. Pixels that the codes
// skip (delta, early end of line) keep colour index 0.
template <typename Pixel>
void DecodeRle(const Layout& l, PixelStream& data, Picture<Pixel>& picture)
{
    const bool four = l.compression == kRle4;
    int64_t x = 0;
    int64_t y = 0;
    auto put = [&](uint32_t index) {
        if (x < l.width && y < l.height)
            picture.Row(y)[x] = picture.Colour(index);
        ++x;
    };
    while (y < l.height) {
        const int count = data.Get();
        const int value = data.Get();
        if (count < 0 || value < 0)
            break;
        if (count > 0) {
            for (int k = 0; k < count && x < l.width; ++k)
                put(four ? (k & 1 ? value & 0x0f : value >> 4) : uint32_t(value));
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            const int dx = data.Get();
            const int dy = data.Get();
            if (dx < 0 || dy < 0)
                break;
            x += dx;
            y += dy;
        } else {
            // An absolute run, padded to an even number of bytes; one cut
            // short draws what is there.
            const size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
            uint8_t run[255];
            size_t got = 0;
            for (int b; got < bytes && (b = data.Get()) >= 0;)
                run[got++] = uint8_t(b);
            for (int k = 0; k < value && size_t(four ? k / 2 : k) < got; ++k) {
                const uint8_t b = run[four ? k / 2 : k];
                put(four ? (k & 1 ? b & 0x0f : b >> 4) : b);
            }
            if (got < bytes)
                break;
            if (bytes % 2)
                data.Get();
        }
    }
}

// Fills the layout from the headers and the colour table in `head`, the
// first bytes of a file of fileSize bytes.
bool ReadLayout(const uint8_t* head, size_t headSize, uint64_t fileSize, Layout& l,
                std::string* error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    std::string why;
    const std::optional<BmpHeader> h = ParseBmpHeader(head, headSize, &why);
    if (!h || !BmpFormatDecodable(*h, &why)) {
        if (error)
            *error = why;
        return false;
    }
    l.width = h->width;
    l.height = h->Rows();
    l.topDown = h->TopDown();
    l.bpp = h->bitsPerPixel;
    l.compression = h->compression;
    l.pixelOffset = h->pixelOffset;
    if (!imageio::PixelsAllowed(uint64_t(l.width), uint64_t(l.height)))
        return fail("BMP picture over the pixel limit");

    if (l.bpp <= 8) {
        l.palette = ReadBmpPalette(*h, head, headSize);
    } else if (l.bpp == 16 || l.bpp == 32) {
        uint32_t masks[3] = {h->masks[0], h->masks[1], h->masks[2]};
        if (!h->haveMasks) {
            if (l.bpp == 16)
                masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
            else
                masks[0] = 0xff0000, masks[1] = 0x00ff00, masks[2] = 0x0000ff;
        }
        l.red = Channel(masks[0]);
        l.green = Channel(masks[1]);
        l.blue = Channel(masks[2]);
    }
    if (l.pixelOffset >= fileSize)
        return fail("truncated BMP file: no pixel data");
    return true;
}

// How much of the pixel data the decoder reads: all rows of an
// uncompressed picture; for run-length data at most what the least
// compact encoding of the picture takes (every pixel a run of one, every
// row ended), so padding after the data is never read.
uint64_t PixelBytesNeeded(const Layout& l)
{
    const uint64_t stride = (uint64_t(l.width) * uint64_t(l.bpp) + 31) / 32 * 4;
    if (l.compression == kRle4 || l.compression == kRle8)
        return 2 * uint64_t(l.width) * uint64_t(l.height) + 4 * uint64_t(l.height) + 2;
    return stride * uint64_t(l.height);
}

template <typename Pixel>
bool Decode(const Layout& l, PixelStream& data, uint64_t available, std::vector<Pixel>& out,
            std::string* error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    const bool rle = l.compression == kRle4 || l.compression == kRle8;
    // Width and height are within the pixel limit, so this cannot wrap.
    const uint64_t stride = (uint64_t(l.width) * uint64_t(l.bpp) + 31) / 32 * 4;
    if (!rle && stride * uint64_t(l.height) > available)
        return fail("truncated BMP file");

    Picture<Pixel> picture(l, out);
    try {
        out.assign(size_t(l.width) * size_t(l.height), rle ? picture.Colour(0) : Pixel(0));
    } catch (const std::bad_alloc&) {
        return fail("out of memory for the BMP picture");
    }
    if (rle) {
        DecodeRle(l, data, picture);
        return true;
    }
    for (int64_t y = 0; y < l.height; ++y) {
        const uint8_t* row = data.Next(size_t(stride));
        if (!row)
            return fail("cannot read the BMP file's pixel data");
        DecodeRow(l, row, picture.Row(y), picture);
    }
    return true;
}

std::optional<BmpPixels> Decode(const Layout& l, PixelStream& data, uint64_t available,
                                std::string* error)
{
    BmpPixels out;
    if (!Decode(l, data, available, out.argb, error))
        return std::nullopt;
    out.width = int(l.width);
    out.height = int(l.height);
    return out;
}

std::optional<BmpIndexed> DecodeIndexed(const Layout& l, PixelStream& data, uint64_t available,
                                        std::string* error)
{
    if (l.bpp > 8) {
        if (error)
            *error = "not a palette BMP";
        return std::nullopt;
    }
    BmpIndexed out;
    if (!Decode(l, data, available, out.index, error))
        return std::nullopt;
    out.width = int(l.width);
    out.height = int(l.height);
    out.palette = l.palette;
    return out;
}

// Opens a BMP file, reads its layout and hands the pixel data to `decode`.
template <typename Result, typename DecodeFn>
std::optional<Result> ReadFile(const std::string& path, std::string* error, DecodeFn decode)
{
    const int fd = platform::OpenRegularFile(path);
    if (fd < 0) {
        if (error)
            *error = "cannot open the file";
        return std::nullopt;
    }
    struct stat st {};
    // The headers and a colour table of 256 entries lie well within this.
    uint8_t head[2048];
    ssize_t got = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do
            got = pread(fd, head, sizeof head, 0);
        while (got < 0 && errno == EINTR);
    }
    if (got < 0) {
        close(fd);
        if (error)
            *error = "cannot read the file";
        return std::nullopt;
    }
    std::optional<Result> result;
    Layout l;
    const uint64_t fileSize = uint64_t(st.st_size);
    if (ReadLayout(head, size_t(got), fileSize, l, error)) {
        const uint64_t available = fileSize - l.pixelOffset;
        PixelStream pixels =
            PixelStream::File(fd, l.pixelOffset, std::min(available, PixelBytesNeeded(l)));
        result = decode(l, pixels, available, error);
    }
    close(fd);
    return result;
}

} // namespace

namespace {

// A BMP in memory through one of the decoders above.
template <typename Result, typename DecodeFn>
std::optional<Result> ReadFromMemory(const uint8_t* data, size_t size, std::string* error,
                                     DecodeFn decode)
{
    Layout l;
    if (!ReadLayout(data, size, size, l, error))
        return std::nullopt;
    const size_t available = size - l.pixelOffset;
    PixelStream pixels = PixelStream::Memory(
        data + l.pixelOffset, size_t(std::min<uint64_t>(available, PixelBytesNeeded(l))));
    return decode(l, pixels, available, error);
}

} // namespace

std::optional<BmpPixels> ReadBmpMemory(const uint8_t* data, size_t size, std::string* error)
{
    return ReadFromMemory<BmpPixels>(data, size, error,
                                     [](auto&... args) { return Decode(args...); });
}

std::optional<BmpIndexed> ReadBmpIndexedMemory(const uint8_t* data, size_t size, std::string* error)
{
    return ReadFromMemory<BmpIndexed>(data, size, error,
                                      [](auto&... args) { return DecodeIndexed(args...); });
}

std::optional<BmpPixels> ReadBmpFile(const std::string& path, std::string* error)
{
    return ReadFile<BmpPixels>(path, error,
                               [](const Layout& l, PixelStream& data, uint64_t available,
                                  std::string* why) { return Decode(l, data, available, why); });
}

std::optional<BmpIndexed> ReadBmpIndexedFile(const std::string& path, std::string* error)
{
    return ReadFile<BmpIndexed>(path, error, DecodeIndexed);
}
