#include "list/imageprobe.h"

#include "image/imagelib.h"
#include "image/jpeg.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kBmpHeaderBytes = 14 + 40;

int32_t ReadLe32(const uint8_t* p)
{
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(v);
}

// The info header is taken as 40 bytes whatever size it declares, so an old
// 12-byte core header gives nonsense facts rather than a refusal.
bool ProbeBmpHeader(const uint8_t* p, size_t n, ImageFacts& facts)
{
    if (n < kBmpHeaderBytes || p[0] != 'B' || p[1] != 'M')
        return false;
    facts.imageType = kImageTypeBmp;
    facts.size = ReadLe32(p + 2);
    facts.width = ReadLe32(p + 14 + 4);
    facts.height = ReadLe32(p + 14 + 8);
    facts.bitsPerPixel = uint16_t(p[14 + 14] | p[14 + 15] << 8);
    return true;
}

// A JPEG header may announce 65535 x 65535 pixels; the estimate must not
// wrap into 0 or -1, which would read as "no data" or "unknown".
int PixelBytes(int bitsPerPixel, int width, int height)
{
    long long bytes = static_cast<long long>(bitsPerPixel / 8) * width * height;
    if (bytes > INT_MAX)
        return INT_MAX;
    if (bytes < INT_MIN)
        return INT_MIN;
    return static_cast<int>(bytes);
}

void TakeJpeg(const JpegHeaderInfo& info, ImageFacts& facts)
{
    facts.imageType = kImageTypeJpeg;
    facts.width = info.width;
    facts.height = info.height;
    facts.bitsPerPixel = info.grayscale ? 8 : 24;
    facts.size = PixelBytes(facts.bitsPerPixel, facts.width, facts.height);
}

void TakeImage(const CImageObject& image, int type, ImageFacts& facts)
{
    facts.imageType = type;
    facts.width = image.Width();
    facts.height = image.Height();
    facts.bitsPerPixel = image.Depth();
    facts.size = PixelBytes(facts.bitsPerPixel, facts.width, facts.height);
}

} // namespace

ImageFacts ProbeImageFile(const std::string& path)
{
    ImageFacts facts;
    if (path.empty())
        return facts;

    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t header[kBmpHeaderBytes];
        size_t n = std::fread(header, 1, sizeof header, f);
        std::fclose(f);
        if (ProbeBmpHeader(header, n, facts))
            return facts;
    }
    if (auto jpeg = ProbeJpegFile(path)) {
        TakeJpeg(*jpeg, facts);
        return facts;
    }
    // The image object holds a whole decoded picture: one at a time.
    {
        auto image = std::make_unique<CImageObject>();
        if (image->Load(path, kImageGif)) {
            TakeImage(*image, kImageTypeGif, facts);
            return facts;
        }
    }
    auto image = std::make_unique<CImageObject>();
    if (image->Load(path, kImagePng))
        TakeImage(*image, kImageTypePng, facts);
    return facts;
}

ImageFacts ProbeImageMemory(const uint8_t* data, size_t size)
{
    ImageFacts facts;
    if (!data)
        return facts;
    if (ProbeBmpHeader(data, size, facts))
        return facts;
    if (auto jpeg = ProbeJpegMemory(data, size)) {
        TakeJpeg(*jpeg, facts);
        return facts;
    }
    {
        auto image = std::make_unique<CImageObject>();
        if (image->LoadFromMemory(data, size, kImageGif)) {
            TakeImage(*image, kImageTypeGif, facts);
            return facts;
        }
    }
    auto image = std::make_unique<CImageObject>();
    if (image->LoadFromMemory(data, size, kImagePng))
        TakeImage(*image, kImageTypePng, facts);
    return facts;
}
