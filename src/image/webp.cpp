// WebP through libwebp: a still picture by WebPDecode straight into a
// buffer of ours, an animated one by the animation decoder, whose first
// canvas is the first frame as a viewer shows it.

#include "image/pictureformats.h"

#include <webp/decode.h>
#include <webp/demux.h>

namespace picture {

std::optional<PictureHeader> ProbeWebp(const uint8_t* data, size_t size)
{
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(data, size, &f) != VP8_STATUS_OK || f.width <= 0 || f.height <= 0)
        return std::nullopt;
    PictureHeader h;
    h.width = f.width;
    h.height = f.height;
    return h;
}

namespace {

std::unique_ptr<DecodedPicture> DecodeAnimation(const uint8_t* data, size_t size,
                                                const PictureOptions& options)
{
    WebPAnimDecoderOptions o;
    if (!WebPAnimDecoderOptionsInit(&o))
        return nullptr;
    o.color_mode = MODE_RGBA;
    o.use_threads = 0;
    const WebPData input{data, size};
    std::shared_ptr<WebPAnimDecoder> dec(WebPAnimDecoderNew(&input, &o), WebPAnimDecoderDelete);
    WebPAnimInfo info;
    if (!dec || !WebPAnimDecoderGetInfo(dec.get(), &info) ||
        !Allowed(info.canvas_width, info.canvas_height))
        return nullptr;
    uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(dec.get(), &canvas, &timestamp) || !canvas)
        return nullptr;
    // The canvas belongs to the decoder, which therefore lives as long as
    // the picture.
    return std::make_unique<InterleavedPicture>(
        int(info.canvas_width), int(info.canvas_height), false, Layout::Rgba, canvas,
        size_t(info.canvas_width) * 4, options.background, dec);
}

} // namespace

std::unique_ptr<DecodedPicture> DecodeWebp(const uint8_t* data, size_t size,
                                           const PictureOptions& options)
{
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(data, size, &f) != VP8_STATUS_OK || !Allowed(f.width, f.height))
        return nullptr;
    if (f.has_animation)
        return DecodeAnimation(data, size, options);

    const int channels = f.has_alpha ? 4 : 3;
    const size_t stride = size_t(f.width) * channels;
    std::shared_ptr<uint8_t[]> pixels = AllocatePixels(stride * size_t(f.height));
    if (!pixels)
        return nullptr;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return nullptr;
    config.output.colorspace = f.has_alpha ? MODE_RGBA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.get();
    config.output.u.RGBA.stride = int(stride);
    config.output.u.RGBA.size = stride * size_t(f.height);
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return nullptr;
    return std::make_unique<InterleavedPicture>(f.width, f.height, false,
                                                f.has_alpha ? Layout::Rgba : Layout::Bgr,
                                                pixels.get(), stride, options.background, pixels);
}

std::string WebpVersion()
{
    const int v = WebPGetDecoderVersion();
    return std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xff) + "." +
           std::to_string(v & 0xff);
}

} // namespace picture
