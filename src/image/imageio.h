#pragma once

// Helpers shared by the decoders and writers of this folder; not for callers
// outside it.

#include "image/imagelib.h"
#include "platform/atomicfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace imageio {

// True when a width x height picture may be decoded: both positive and their
// product within the pixel limit. Decoders ask before they allocate.
bool PixelsAllowed(uint64_t width, uint64_t height);

// Bytes from a file or from memory, read front to back. The decoders only
// ever read forwards, so one interface serves both.
class ByteSource {
public:
    static ByteSource FromMemory(const uint8_t* data, size_t size);
    // Takes no ownership of the file.
    static ByteSource FromFile(FILE* file);

    // Copies up to n bytes; fewer only at the end of the data or on an error.
    size_t Read(void* buffer, size_t n);

private:
    FILE* m_File = nullptr;
    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Pos = 0;
};

// A file written under a temporary name of ours in the destination's
// folder and renamed over the destination by Commit(), so readers see
// either the old file or the complete new one. The rename replaces a
// symbolic link at the destination instead of writing through it. Writes
// are buffered; the first failure sticks and makes Commit() fail. Without
// Commit() the temporary file is removed.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& destination);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool IsOpen() const { return m_Writer.IsOpen(); }
    void Write(const void* data, size_t n);
    void WriteZeros(size_t n);
    bool Commit();

private:
    bool Flush();

    platform::AtomicFileWriter m_Writer;
    bool m_Failed = false;
    size_t m_Used = 0;
    unsigned char m_Buffer[1 << 16];
};

inline void PutLe16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void PutLe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The 14-byte file header and 40-byte info header of an uncompressed BMP
// with bottom-up rows; `resolution` is pixels per metre for both axes.
void PutBmpHeaders(uint8_t* out, int width, int height, int bitsPerPixel, uint32_t paletteEntries,
                   uint32_t rowBytes, int32_t xResolution, int32_t yResolution);

constexpr size_t kBmpHeadersSize = 54;

} // namespace imageio

// The decoders fill a CImageObject through this door.
struct ImageLoaderAccess {
    static void Reset(CImageObject& image)
    {
        image.m_Width = image.m_Height = image.m_Depth = 0;
        image.m_Palette.clear();
        image.m_Pixels.clear();
    }
    // Sizes the pixel buffer for width x height at depth bits; false when the
    // picture is over the pixel limit or the allocation fails.
    static bool Allocate(CImageObject& image, int width, int height, int depth);
    static uint8_t* MutableRow(CImageObject& image, int y)
    {
        return image.m_Pixels.data() + static_cast<size_t>(y) * image.Stride();
    }
    static std::vector<uint32_t>& Palette(CImageObject& image) { return image.m_Palette; }
    // The colour transparent pixels get: the one the caller set, else the
    // format's own.
    static uint32_t Background(const CImageObject& image, uint32_t formatDefault)
    {
        return image.m_HasBackground ? image.m_Background : formatDefault;
    }

    static int LoadGif(CImageObject& image, imageio::ByteSource& source);
    static int LoadPng(CImageObject& image, imageio::ByteSource& source);
};
