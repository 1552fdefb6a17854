#include "list/imageprobe.h"

#include "image/bmpheader.h"
#include "image/imagelib.h"
#include "image/jpeg.h"
#include "image/picture.h"
#include "image/picturefile.h"
#include "platform/regularfile.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// The headers say everything the list keeps about a BMP: its size, depth
// and the file size the file header states.
bool ProbeBmpHeader(const uint8_t* p, size_t n, ImageFacts& facts)
{
    const std::optional<BmpHeader> h = ParseBmpHeader(p, n);
    if (!h)
        return false;
    facts.imageType = kImageTypeBmp;
    facts.size = static_cast<int32_t>(h->fileSize);
    facts.width = h->width;
    facts.height = h->height;
    // A BMP that holds a JPEG or PNG may leave its depth 0, which the list
    // file would drop at the next read: its depth is not known.
    facts.bitsPerPixel = h->bitsPerPixel == 0 ? -1 : h->bitsPerPixel;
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

// The newer formats say their size in their headers; an SVG without one
// keeps it unknown.
bool ProbeNewer(const uint8_t* data, size_t size, ImageFacts& facts)
{
    const int type = SniffPictureType(data, size);
    if (type < 0)
        return false;
    const std::optional<PictureHeader> h = ProbePicture(data, size, type);
    if (!h)
        return false;
    facts.imageType = kImageTypeWebp + (type - kImageWebp);
    facts.width = h->width;
    facts.height = h->height;
    facts.bitsPerPixel = h->bitsPerPixel;
    facts.size = h->width < 0 ? -1 : PixelBytes(h->bitsPerPixel, h->width, h->height);
    return true;
}

} // namespace

int PictureLibraryType(int imageType)
{
    if (imageType < kImageTypeWebp || imageType > kImageTypeHeif)
        return -1;
    return kImageWebp + (imageType - kImageTypeWebp);
}

ImageFacts ProbeImageFile(const std::string& path)
{
    ImageFacts facts;
    if (path.empty())
        return facts;

    if (FILE* f = platform::OpenRegularStream(path)) {
        uint8_t header[kBmpHeadBytes];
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
    {
        auto image = std::make_unique<CImageObject>();
        if (image->Load(path, kImagePng)) {
            TakeImage(*image, kImageTypePng, facts);
            return facts;
        }
    }
    const MappedPicture file(path);
    if (file.Data())
        ProbeNewer(file.Data(), file.Size(), facts);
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
    {
        auto image = std::make_unique<CImageObject>();
        if (image->LoadFromMemory(data, size, kImagePng)) {
            TakeImage(*image, kImageTypePng, facts);
            return facts;
        }
    }
    ProbeNewer(data, size, facts);
    return facts;
}
