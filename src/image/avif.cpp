// AVIF through libavif: the primary picture (the first of a sequence),
// converted from YUV to RGB by libavif into a buffer of ours.

#include "image/pictureformats.h"
#include "platform/split.h"

#include "image/lazylib.h"

#include <avif/avif.h>

#include <cstring>

namespace picture {

namespace {

#define AVIF_FUNCTIONS(X)                                                                          \
    X(avifDecoderCreate)                                                                           \
    X(avifDecoderDestroy)                                                                          \
    X(avifDecoderSetIOMemory)                                                                      \
    X(avifDecoderParse)                                                                            \
    X(avifDecoderNextImage)                                                                        \
    X(avifRGBImageSetDefaults)                                                                     \
    X(avifImageYUVToRGB)                                                                           \
    X(avifVersion)
LAZY_LIBRARY(AvifApi, "libavif.so.15", AVIF_FUNCTIONS)

struct Decoder {
    const AvifApi* A = AvifApi::Get();
    avifDecoder* d = A ? A->avifDecoderCreate() : nullptr;
    ~Decoder()
    {
        if (d)
            A->avifDecoderDestroy(d);
    }
};

// Parses the file's boxes (its header), leaving the pixels undecoded.
bool Parse(Decoder& dec, const uint8_t* data, size_t size)
{
    if (!dec.d)
        return false;
    const AvifApi* A = dec.A;
    // The header is checked against our own limit; libavif's own ceiling
    // (16384 x 16384, which it refuses to raise) stays as it is.
    dec.d->imageDimensionLimit = 0;
    dec.d->ignoreExif = AVIF_TRUE;
    dec.d->ignoreXMP = AVIF_TRUE;
    return A->avifDecoderSetIOMemory(dec.d, data, size) == AVIF_RESULT_OK &&
           A->avifDecoderParse(dec.d) == AVIF_RESULT_OK && dec.d->image;
}

bool Grey(const avifDecoder* d)
{
    return d->image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400 && !d->alphaPresent;
}

} // namespace

std::optional<PictureHeader> ProbeAvif(const uint8_t* data, size_t size)
{
    Decoder dec;
    if (!Parse(dec, data, size) || dec.d->image->width == 0 || dec.d->image->height == 0)
        return std::nullopt;
    PictureHeader h;
    h.width = int(dec.d->image->width);
    h.height = int(dec.d->image->height);
    h.bitsPerPixel = Grey(dec.d) ? 8 : 24;
    return h;
}

std::unique_ptr<DecodedPicture> DecodeAvif(const uint8_t* data, size_t size,
                                           const PictureOptions& options)
{
    Decoder dec;
    if (!Parse(dec, data, size))
        return nullptr;
    const uint32_t width = dec.d->image->width, height = dec.d->image->height;
    if (!Allowed(width, height))
        return nullptr;
    // libavif reads the limit from the decoder: no picture it makes is larger.
    dec.d->imageSizeLimit = std::min<uint32_t>(dec.d->imageSizeLimit, width * height);
    dec.d->maxThreads = platform::ThreadsFor(size_t(width) * height, 1u << 20);
    const AvifApi* A = dec.A;
    if (A->avifDecoderNextImage(dec.d) != AVIF_RESULT_OK)
        return nullptr;
    avifImage* image = dec.d->image;
    if (image->width != width || image->height != height)
        return nullptr;
    const bool alpha = image->alphaPlane != nullptr;
    const bool grey = Grey(dec.d);

    avifRGBImage rgb;
    A->avifRGBImageSetDefaults(&rgb, image);
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    rgb.rowBytes = width * (alpha ? 4 : 3);
    std::shared_ptr<uint8_t[]> pixels = AllocatePixels(size_t(rgb.rowBytes) * height);
    if (!pixels)
        return nullptr;
    rgb.pixels = pixels.get();
    if (A->avifImageYUVToRGB(image, &rgb) != AVIF_RESULT_OK)
        return nullptr;
    return std::make_unique<InterleavedPicture>(int(width), int(height), grey,
                                                alpha ? Layout::Rgba : Layout::Rgb, pixels.get(),
                                                rgb.rowBytes, options.background, pixels);
}

std::string AvifVersion()
{
    const AvifApi* A = AvifApi::Get();
    return A ? A->avifVersion() : "(not installed)";
}

} // namespace picture
