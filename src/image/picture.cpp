/*
 * Recognises, probes and decodes the picture formats, then writes a decoded one as BMP.
 * SniffPictureType gives a type from the bytes alone, and ProbePicture and DecodePicture use a
 * type to pick the decoder. Decoders hand back a DecodedPicture; InterleavedPicture is the one for
 * pixels already laid out in memory, turning each row into BMP channel order on request.
 * ConvertPictureToBmp ties this together: open, decode, then pull rows from the bottom up into an
 * AtomicFile that counts only once committed.
 */
#include "image/picture.h"

#include "image/imageio.h"
#include "image/picturefile.h"
#include "image/pictureformats.h"

#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace picture {

// Only Rgb and Bgrx heed grey. Rgba stays at 24 bits even for a grey picture, because the
// background blended in may have a colour.
InterleavedPicture::InterleavedPicture(int width, int height, bool grey, Layout layout,
                                       const uint8_t* pixels, size_t stride, uint32_t background,
                                       std::shared_ptr<void> keep)
    : m_Layout(layout), m_Pixels(pixels), m_Stride(stride), m_Keep(std::move(keep))
{
    m_Width = width;
    m_Height = height;
    // A grey picture laid out as colour keeps one channel of each pixel.
    m_Depth = layout == Layout::Grey || (grey && (layout == Layout::Rgb || layout == Layout::Bgrx))
                  ? 8
                  : 24;
    const uint32_t bg[3] = {background >> 16 & 0xff, background >> 8 & 0xff, background & 0xff};
    // Holds the part of Over() that depends on alpha alone, rounding term included. For a
    // background channel of 255 and alpha 128 the entry is 255 * 127 + 128 = 32513.
    for (int k = 0; k < 3; ++k)
        for (uint32_t a = 0; a < 256; ++a)
            m_BgShare[k][a] = bg[k] * (255 - a) + 128;
}

bool InterleavedPicture::FillRow(int y, uint8_t* out)
{
    if (y < 0 || y >= m_Height)
        return false;
    // y is widened before the multiplication, so the offset of a far row cannot overflow int.
    const uint8_t* in = m_Pixels + size_t(y) * m_Stride;
    const size_t w = size_t(m_Width);
    switch (m_Layout) {
    case Layout::Grey:
        std::memcpy(out, in, w);
        return true;
    case Layout::Bgr:
        std::memcpy(out, in, 3 * w);
        return true;
    case Layout::Rgb:
        if (m_Depth == 8) {
            // The three channels of a grey pixel are equal, so the first stands for all of them.
            for (size_t x = 0; x < w; ++x)
                out[x] = in[3 * x];
            return true;
        }
        for (size_t x = 0; x < w; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        return true;
    case Layout::Rgba:
        // Over() with the background's share looked up per alpha: one
        // multiplication a channel.
        for (size_t x = 0; x < w; ++x, in += 4, out += 3) {
            // The share table runs red, green, blue while the output runs blue, green, red. With
            // red 200, alpha 128 and background 255, r is 25600 + 32513 = 58113, and (58113 + 227)
            // >> 8 gives 227, the rounded blend without a division by 255.
            const uint32_t a = in[3];
            const uint32_t r = in[0] * a + m_BgShare[0][a];
            const uint32_t g = in[1] * a + m_BgShare[1][a];
            const uint32_t b = in[2] * a + m_BgShare[2][a];
            out[0] = uint8_t((b + (b >> 8)) >> 8);
            out[1] = uint8_t((g + (g >> 8)) >> 8);
            out[2] = uint8_t((r + (r >> 8)) >> 8);
        }
        return true;
    case Layout::Bgrx:
        if (m_Depth == 8) {
            for (size_t x = 0; x < w; ++x)
                out[x] = in[4 * x + 1];
            return true;
        }
        for (size_t x = 0; x < w; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        return true;
    }
    return false;
}

std::shared_ptr<uint8_t[]> AllocatePixels(size_t n)
{
    // Turns a failed allocation into null, so callers test the pointer instead of catching an
    // exception.
    try {
        return std::shared_ptr<uint8_t[]>(new uint8_t[n]);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool Allowed(uint64_t width, uint64_t height)
{
    return imageio::PixelsAllowed(width, height);
}

} // namespace picture

namespace {

uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// An ISO media file (AVIF and HEIF both are) names what it holds in the
// brands of its first box.
int SniffIsoMedia(const uint8_t* data, size_t size)
{
    if (size < 16 || std::memcmp(data + 4, "ftyp", 4) != 0)
        return -1;
    // The declared box size is cut to the data at hand, so the brand loop cannot read past the
    // end.
    const size_t boxSize = std::min<size_t>(Be32(data), size);
    if (boxSize < 16)
        return -1;
    bool heif = false;
    // Brands are four bytes each. A 28-byte box has them at 8, 16, 20 and 24, with the minor
    // version at 12 passed over.
    for (size_t at = 8; at + 4 <= boxSize; at += 4) {
        if (at == 12) // the minor version, not a brand
            continue;
        const std::string_view brand(reinterpret_cast<const char*>(data + at), 4);
        // An AVIF brand decides at once, while a HEIF one is only noted: an AVIF file may also
        // list a general brand such as mif1, even ahead of its own.
        if (brand == "avif" || brand == "avis")
            return kImageAvif;
        for (const char* b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"})
            if (brand == b)
                heif = true;
    }
    return heif ? kImageHeif : -1;
}

bool HasSvgRoot(std::string_view text)
{
    // Past a byte-order mark and blanks an XML file starts with a tag, a
    // declaration or a comment; the root element may come after a long
    // prologue.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '<')
        return false;
    // A plain search, not a parse; the second pattern finds a root written with a namespace
    // prefix.
    return text.find("<svg") != std::string_view::npos ||
           text.find(":svg") != std::string_view::npos;
}

constexpr size_t kSvgSniffBytes = 64 * 1024;

bool SniffSvgz(const uint8_t* data, size_t size)
{
    std::vector<unsigned char> out(kSvgSniffBytes);
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip wrapper rather than a zlib one.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(std::min<size_t>(size, 1u << 20));
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // One call is enough: it stops when the output buffer is full or the input runs out. Neither
    // is an error here, since the start of the text is all that is wanted.
    const int rc = inflate(&z, Z_SYNC_FLUSH);
    const size_t got = out.size() - z.avail_out;
    inflateEnd(&z);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        return false;
    return HasSvgRoot(std::string_view(reinterpret_cast<const char*>(out.data()), got));
}

} // namespace

// Fixed signatures are tested first and the text search last, as it is the loosest test and the
// costliest on plain data.
int SniffPictureType(const uint8_t* data, size_t size)
{
    if (!data || size < 2)
        return -1;
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0)
        return kImageWebp;
    static const uint8_t kJxlBox[12] = {0, 0, 0, 0x0c, 'J', 'X', 'L', ' ', 0x0d, 0x0a, 0x87, 0x0a};
    if ((data[0] == 0xff && data[1] == 0x0a) || (size >= 12 && std::memcmp(data, kJxlBox, 12) == 0))
        return kImageJxl;
    const int iso = SniffIsoMedia(data, size);
    if (iso >= 0)
        return iso;
    // Gzip data is settled here either way; compressed bytes never reach the text search below.
    if (data[0] == 0x1f && data[1] == 0x8b)
        return SniffSvgz(data, size) ? kImageSvg : -1;
    const size_t look = std::min(size, kSvgSniffBytes);
    if (HasSvgRoot(std::string_view(reinterpret_cast<const char*>(data), look)))
        return kImageSvg;
    return -1;
}

std::optional<PictureHeader> ProbePicture(const uint8_t* data, size_t size, int type)
{
    if (!data || size == 0)
        return std::nullopt;
    switch (type) {
    case kImageWebp:
        return picture::ProbeWebp(data, size);
    case kImageSvg:
        return picture::ProbeSvg(data, size);
    case kImageAvif:
        return picture::ProbeAvif(data, size);
    case kImageJxl:
        return picture::ProbeJxl(data, size);
    case kImageHeif:
        return picture::ProbeHeif(data, size);
    default:
        return std::nullopt;
    }
}

std::unique_ptr<DecodedPicture> DecodePicture(const uint8_t* data, size_t size, int type,
                                              const PictureOptions& options)
{
    if (!data || size == 0)
        return nullptr;
    std::unique_ptr<DecodedPicture> p;
    switch (type) {
    case kImageWebp:
        p = picture::DecodeWebp(data, size, options);
        break;
    case kImageSvg:
        p = picture::DecodeSvg(data, size, options);
        break;
    case kImageAvif:
        p = picture::DecodeAvif(data, size, options);
        break;
    case kImageJxl:
        p = picture::DecodeJxl(data, size, options);
        break;
    case kImageHeif:
        p = picture::DecodeHeif(data, size, options);
        break;
    default:
        break;
    }
    // The signs are tested before the casts, which would turn a negative side into a huge unsigned
    // one. This checks the size the decoder really produced.
    if (p && (p->Width() <= 0 || p->Height() <= 0 ||
              !imageio::PixelsAllowed(uint64_t(p->Width()), uint64_t(p->Height()))))
        p.reset();
    return p;
}

int ConvertPictureToBmp(const std::string& source, const std::string& destination, int type,
                        const PictureOptions& options)
{
    std::unique_ptr<DecodedPicture> picture;
    // Declared outside the branch so that the mapping is still there for the FillRow calls below,
    // as the picture may point into it.
    std::optional<MappedPicture> file;
    if (type == kImageHeif) {
        // libheif copies what it reads: the file is read, not mapped.
        struct stat st {};
        const int fd = OpenPictureFile(source, &st);
        if (fd >= 0) {
            picture = picture::DecodeHeifFile(fd, uint64_t(st.st_size), options);
            close(fd);
        }
        if (picture &&
            !imageio::PixelsAllowed(uint64_t(picture->Width()), uint64_t(picture->Height())))
            picture.reset();
    } else {
        file.emplace(source);
        picture = DecodePicture(file->Data(), file->Size(), type, options);
    }
    if (!picture)
        return 0;
    const int width = picture->Width(), height = picture->Height(), depth = picture->Depth();
    const size_t stride = size_t(width) * size_t(depth / 8);
    // BMP rows are padded to a multiple of four bytes: a 24-bit row 5 pixels wide takes 15 bytes
    // and becomes 16.
    const size_t rowBytes = (stride + 3) & ~size_t(3);
    if (rowBytes > UINT32_MAX)
        return 0;
    std::vector<uint8_t> row;
    try {
        // FillRow writes only stride bytes, so the zeros set here remain as the padding of each
        // row.
        row.assign(rowBytes, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const uint32_t entries = depth == 8 ? 256 : 0;
    // Opened only after decoding and the row buffer have succeeded, so a failure before this point
    // leaves the destination alone.
    imageio::AtomicFile out(destination);
    if (!out.IsOpen())
        return 0;
    uint8_t header[imageio::kBmpHeadersSize];
    imageio::PutBmpHeaders(header, width, height, depth, entries, uint32_t(rowBytes), 0, 0);
    out.Write(header, sizeof header);
    for (uint32_t i = 0; i < entries; ++i) {
        // Entry i is the grey of level i, so the 8-bit samples serve as palette indices unchanged.
        const uint8_t quad[4] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        out.Write(quad, 4);
    }
    // With a positive height in its header a BMP stores the bottom row first. A damaged row
    // returns before Commit.
    for (int y = height - 1; y >= 0; --y) {
        if (!picture->FillRow(y, row.data()))
            return 0;
        out.Write(row.data(), rowBytes);
    }
    return out.Commit() ? 1 : 0;
}

std::string PictureLibraryVersions()
{
    return "libwebp " + picture::WebpVersion() + ", librsvg " + picture::SvgVersion() +
           ", libavif " + picture::AvifVersion() + ", libjxl " + picture::JxlVersion() +
           ", libheif " + picture::HeifVersion();
}
