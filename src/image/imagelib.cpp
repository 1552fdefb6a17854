/*
 * Moves pictures between encoded files and the bitmap held by CImageObject. Both load methods wrap
 * their input in a ByteSource and hand it to the decoder for the type, emptying the object if that
 * fails. Allocate sizes the bitmap and refuses pictures over a pixel limit that the whole process
 * shares. Save goes the other way, sending headers, colour table and rows through AtomicFile,
 * where the destination changes only on a successful Commit.
 */
#include "image/imagelib.h"

#include "image/imageio.h"
#include "platform/atomicfile.h"
#include "platform/regularfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <random>
#include <unistd.h>

namespace {

// 2^28 is 268,435,456 pixels, for example 16384 x 16384. Atomic, so it can be set while other
// threads decode.
std::atomic<uint64_t> g_PixelLimit{uint64_t(1) << 28};

} // namespace

void SetImagePixelLimit(uint64_t pixels)
{
    g_PixelLimit.store(pixels);
}

uint64_t GetImagePixelLimit()
{
    return g_PixelLimit.load();
}

namespace imageio {

bool PixelsAllowed(uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0)
        return false;
    // Both come from 32-bit fields, so the product cannot wrap.
    if (width > UINT32_MAX || height > UINT32_MAX)
        return false;
    // The limit itself is still allowed.
    return width * height <= GetImagePixelLimit();
}

ByteSource ByteSource::FromMemory(const uint8_t* data, size_t size)
{
    ByteSource s;
    s.m_Data = data;
    // Null data counts as empty, whatever size says, so Read returns 0 and never touches the
    // pointer.
    s.m_Size = data ? size : 0;
    return s;
}

ByteSource ByteSource::FromFile(FILE* file)
{
    ByteSource s;
    s.m_File = file;
    return s;
}

size_t ByteSource::Read(void* buffer, size_t n)
{
    if (m_File)
        return std::fread(buffer, 1, n, m_File);
    // m_Pos never passes m_Size, so the subtraction cannot wrap. At the end take is 0 and the copy
    // is skipped, as m_Data may be null.
    size_t take = std::min(n, m_Size - m_Pos);
    if (take)
        std::memcpy(buffer, m_Data + m_Pos, take);
    m_Pos += take;
    return take;
}

// A failed Open is not reported here; callers ask IsOpen().
AtomicFile::AtomicFile(const std::string& destination)
{
    platform::AtomicWriteOptions options;
    options.followLinks = false;
    options.keepAttributes = false;
    options.refuseReadOnly = false;
    m_Writer.Open(destination, options);
}

// Empties the buffer even after a failure, so Write always has room again. The result covers all
// writes so far, not just this one.
bool AtomicFile::Flush()
{
    if (!m_Failed && m_Used && !m_Writer.Write(m_Buffer, m_Used))
        m_Failed = true;
    m_Used = 0;
    return !m_Failed;
}

void AtomicFile::Write(const void* data, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (n && !m_Failed) {
        // A full buffer is flushed only when more bytes follow. Writing 70,000 bytes to an empty
        // 65,536-byte buffer flushes once and leaves 4,464 for a later flush or Commit.
        if (m_Used == sizeof m_Buffer)
            Flush();
        size_t take = std::min(n, sizeof m_Buffer - m_Used);
        std::memcpy(m_Buffer + m_Used, p, take);
        m_Used += take;
        p += take;
        n -= take;
    }
}

void AtomicFile::WriteZeros(size_t n)
{
    static const unsigned char zeros[16] = {};
    while (n) {
        size_t take = std::min(n, sizeof zeros);
        Write(zeros, take);
        n -= take;
    }
}

bool AtomicFile::Commit()
{
    if (!m_Writer.IsOpen())
        return false;
    // The last bytes are still in the buffer, and this is also where an earlier failed write comes
    // to light.
    if (!Flush()) {
        m_Writer.Discard();
        return false;
    }
    return m_Writer.Commit();
}

void PutBmpHeaders(uint8_t* out, int width, int height, int bitsPerPixel, uint32_t paletteEntries,
                   uint32_t rowBytes, int32_t xResolution, int32_t yResolution)
{
    // With 256 palette entries the pixels start at 54 + 4 * 256 = 1078.
    uint32_t offBits = uint32_t(kBmpHeadersSize + 4 * paletteEntries);
    // Fields not set below stay zero, among them the compression at offset 30, where 0 means
    // uncompressed.
    std::memset(out, 0, kBmpHeadersSize);
    out[0] = 'B';
    out[1] = 'M';
    // A picture over 4 GB cannot be described; the field then wraps as the
    // 32-bit format does, and readers use the info header.
    PutLe32(out + 2, uint32_t(offBits + uint64_t(rowBytes) * uint32_t(height)));
    PutLe32(out + 10, offBits);
    PutLe32(out + 14, 40);
    PutLe32(out + 18, uint32_t(width));
    // A positive height declares bottom-up rows, so the caller must write the last row first.
    PutLe32(out + 22, uint32_t(height));
    PutLe16(out + 26, 1);
    PutLe16(out + 28, uint32_t(bitsPerPixel));
    PutLe32(out + 38, uint32_t(xResolution));
    PutLe32(out + 42, uint32_t(yResolution));
    PutLe32(out + 46, paletteEntries);
}

} // namespace imageio

bool ImageLoaderAccess::Allocate(CImageObject& image, int width, int height, int depth)
{
    Reset(image);
    if (width <= 0 || height <= 0 || !imageio::PixelsAllowed(uint64_t(width), uint64_t(height)))
        return false;
    // Must match CImageObject::Stride(), which finds the rows later. Rows are padded to whole
    // bytes only: 10 pixels at 1 bit take 2 bytes.
    size_t stride = (static_cast<size_t>(width) * depth + 7) / 8;
    try {
        image.m_Pixels.resize(stride * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only once the buffer exists, so a failure leaves the object empty.
    image.m_Width = width;
    image.m_Height = height;
    image.m_Depth = depth;
    return true;
}

int CImageObject::Load(const std::string& path, int type)
{
    ImageLoaderAccess::Reset(*this);
    if (type != kImageGif && type != kImagePng)
        return 0;
    FILE* f = platform::OpenRegularStream(path);
    if (!f)
        return 0;
    imageio::ByteSource source = imageio::ByteSource::FromFile(f);
    int ok = type == kImageGif ? ImageLoaderAccess::LoadGif(*this, source)
                               : ImageLoaderAccess::LoadPng(*this, source);
    // ByteSource does not own the stream, so it is closed here whether or not decoding worked.
    std::fclose(f);
    // A decoder can fail after filling some rows; this drops the partial picture.
    if (!ok)
        ImageLoaderAccess::Reset(*this);
    return ok;
}

int CImageObject::LoadFromMemory(const uint8_t* data, size_t size, int type)
{
    ImageLoaderAccess::Reset(*this);
    if (type != kImageGif && type != kImagePng)
        return 0;
    imageio::ByteSource source = imageio::ByteSource::FromMemory(data, size);
    int ok = type == kImageGif ? ImageLoaderAccess::LoadGif(*this, source)
                               : ImageLoaderAccess::LoadPng(*this, source);
    if (!ok)
        ImageLoaderAccess::Reset(*this);
    return ok;
}

int CImageObject::Save(const std::string& path, int type) const
{
    if (type != kImageBmp || m_Width <= 0 || m_Height <= 0 || m_Pixels.empty())
        return 0;
    // BMP has no 2-bit form that readers accept: such pictures (2-bit
    // palette PNGs) are written at 4 bits per pixel with the same palette.
    const int outDepth = m_Depth == 2 ? 4 : m_Depth;
    const size_t outStride = (static_cast<size_t>(m_Width) * outDepth + 7) / 8;
    // Rounds up to a multiple of 4: five 24-bit pixels take 15 bytes, so rowBytes is 16 and one
    // zero follows each row.
    const size_t rowBytes = (outStride + 3) & ~size_t(3);
    if (rowBytes > UINT32_MAX)
        return 0;
    uint32_t entries = m_Depth <= 8 ? uint32_t(m_Palette.size()) : 0;

    imageio::AtomicFile out(path);
    if (!out.IsOpen())
        return 0;
    uint8_t header[imageio::kBmpHeadersSize];
    imageio::PutBmpHeaders(header, m_Width, m_Height, outDepth, entries, uint32_t(rowBytes), 0, 0);
    out.Write(header, sizeof header);
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t c = m_Palette[i];
        // The file stores blue first: 0x1f7fff is written as ff 7f 1f 00.
        uint8_t quad[4] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
        out.Write(quad, 4);
    }
    // Stays empty unless 2-bit pixels are widened, which is also how the loop tells the two cases
    // apart.
    std::vector<uint8_t> wide(outDepth != m_Depth ? outStride : 0);
    for (int y = m_Height - 1; y >= 0; --y) {
        const uint8_t* row = Row(y);
        if (!wide.empty()) {
            // Pixels are ORed in below, so the previous row has to be cleared first.
            std::fill(wide.begin(), wide.end(), 0);
            for (int x = 0; x < m_Width; ++x) {
                // The leftmost pixel sits in the high bits on both sides. The byte 0x1b holds
                // indexes 0, 1, 2, 3 and becomes 0x01 0x23.
                const uint8_t index = (row[x / 4] >> (6 - 2 * (x % 4))) & 3;
                wide[size_t(x) / 2] |= uint8_t(x % 2 ? index : index << 4);
            }
            row = wide.data();
        }
        out.Write(row, outStride);
        out.WriteZeros(rowBytes - outStride);
    }
    // The writes above are not checked one by one; a failure in any of them makes Commit return
    // false.
    return out.Commit() ? 1 : 0;
}
