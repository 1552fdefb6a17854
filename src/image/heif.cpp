// HEIF and HEIC through libheif: the primary picture, its stored rotation
// and mirroring applied (libheif's default, as EXIF orientation is applied
// to a JPEG), converted to RGB by libheif.

#include "image/pictureformats.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace picture {

namespace {

struct Context {
    heif_context* ctx = nullptr;
    heif_image_handle* handle = nullptr;
    ~Context()
    {
        if (handle)
            heif_image_handle_release(handle);
        if (ctx)
            heif_context_free(ctx);
    }
};

void InitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
}

// Reads the file's boxes and finds its primary picture; its pixels stay
// undecoded. libheif reads straight from the caller's bytes.
bool Open(Context& c, const uint8_t* data, size_t size)
{
    InitOnce();
    if (heif_check_filetype(data, int(std::min<size_t>(size, 1 << 20))) == heif_filetype_no)
        return false;
    c.ctx = heif_context_alloc();
    if (!c.ctx)
        return false;
    // A grid picture is put together at the size its grid box claims, which
    // the primary picture's size does not show: libheif is held to sides
    // that keep any picture within the pixel limit.
    const double side = std::floor(std::sqrt(double(GetImagePixelLimit())));
    heif_context_set_maximum_image_size_limit(c.ctx, int(std::clamp(side, 1.0, 1e9)));
    if (heif_context_read_from_memory_without_copy(c.ctx, data, size, nullptr).code !=
        heif_error_Ok)
        return false;
    return heif_context_get_primary_image_handle(c.ctx, &c.handle).code == heif_error_Ok &&
           c.handle;
}

struct Image {
    heif_image* image = nullptr;
    ~Image()
    {
        if (image)
            heif_image_release(image);
    }
};

} // namespace

std::optional<PictureHeader> ProbeHeif(const uint8_t* data, size_t size)
{
    Context c;
    if (!Open(c, data, size))
        return std::nullopt;
    const int w = heif_image_handle_get_width(c.handle);
    const int h = heif_image_handle_get_height(c.handle);
    if (w <= 0 || h <= 0)
        return std::nullopt;
    PictureHeader header;
    header.width = w;
    header.height = h;
    return header;
}

std::unique_ptr<DecodedPicture> DecodeHeif(const uint8_t* data, size_t size,
                                           const PictureOptions& options)
{
    Context c;
    if (!Open(c, data, size))
        return nullptr;
    const int w = heif_image_handle_get_width(c.handle);
    const int h = heif_image_handle_get_height(c.handle);
    // Both the stored size and the size after turning it are checked: the
    // decoder allocates the stored one first.
    if (w <= 0 || h <= 0 || !Allowed(uint64_t(w), uint64_t(h)) ||
        !Allowed(uint64_t(std::max(0, heif_image_handle_get_ispe_width(c.handle))),
                 uint64_t(std::max(0, heif_image_handle_get_ispe_height(c.handle)))))
        return nullptr;
    const bool alpha = heif_image_handle_has_alpha_channel(c.handle) != 0;
    auto decoded = std::make_shared<Image>();
    if (heif_decode_image(c.handle, &decoded->image, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          nullptr)
                .code != heif_error_Ok ||
        !decoded->image)
        return nullptr;
    if (heif_image_get_width(decoded->image, heif_channel_interleaved) != w ||
        heif_image_get_height(decoded->image, heif_channel_interleaved) != h)
        return nullptr;
    int stride = 0;
    const uint8_t* pixels =
        heif_image_get_plane_readonly(decoded->image, heif_channel_interleaved, &stride);
    if (!pixels || stride < w * (alpha ? 4 : 3))
        return nullptr;
    return std::make_unique<InterleavedPicture>(w, h, false, alpha ? Layout::Rgba : Layout::Rgb,
                                                pixels, size_t(stride), options.background,
                                                decoded);
}

std::string HeifVersion()
{
    return heif_get_version();
}

} // namespace picture
