// HEIF and HEIC through libheif: the primary picture, its stored rotation
// and mirroring applied (libheif's default, as EXIF orientation is applied
// to a JPEG), converted to RGB by libheif.

#include "image/pictureformats.h"

#include "image/lazylib.h"

#include <libheif/heif.h>

#include <algorithm>
#include <mutex>

namespace picture {

namespace {

#define HEIF_FUNCTIONS(X)                                                                          \
    X(heif_init)                                                                                   \
    X(heif_check_filetype)                                                                         \
    X(heif_context_alloc)                                                                          \
    X(heif_context_free)                                                                           \
    X(heif_context_set_maximum_image_size_limit)                                                   \
    X(heif_context_read_from_memory_without_copy)                                                  \
    X(heif_context_get_primary_image_handle)                                                       \
    X(heif_image_handle_release)                                                                   \
    X(heif_image_handle_get_width)                                                                 \
    X(heif_image_handle_get_height)                                                                \
    X(heif_image_handle_get_ispe_width)                                                            \
    X(heif_image_handle_get_ispe_height)                                                           \
    X(heif_image_handle_has_alpha_channel)                                                         \
    X(heif_decode_image)                                                                           \
    X(heif_image_release)                                                                          \
    X(heif_image_get_width)                                                                        \
    X(heif_image_get_height)                                                                       \
    X(heif_image_get_plane_readonly)                                                               \
    X(heif_get_version)
LAZY_LIBRARY(HeifApi, "libheif.so.1", HEIF_FUNCTIONS)

struct Context {
    const HeifApi* A = HeifApi::Get();
    heif_context* ctx = nullptr;
    heif_image_handle* handle = nullptr;
    ~Context()
    {
        if (handle)
            A->heif_image_handle_release(handle);
        if (ctx)
            A->heif_context_free(ctx);
    }
};

void InitOnce(const HeifApi* A)
{
    static std::once_flag once;
    std::call_once(once, [A] { A->heif_init(nullptr); });
}

// Reads the file's boxes and finds its primary picture; its pixels stay
// undecoded. libheif reads straight from the caller's bytes.
bool Open(Context& c, const uint8_t* data, size_t size)
{
    const HeifApi* A = c.A;
    if (!A)
        return false;
    InitOnce(A);
    if (A->heif_check_filetype(data, int(std::min<size_t>(size, 1 << 20))) == heif_filetype_no)
        return false;
    c.ctx = A->heif_context_alloc();
    if (!c.ctx)
        return false;
    if (A->heif_context_read_from_memory_without_copy(c.ctx, data, size, nullptr).code !=
        heif_error_Ok)
        return false;
    return A->heif_context_get_primary_image_handle(c.ctx, &c.handle).code == heif_error_Ok &&
           c.handle;
}

struct Image {
    const HeifApi* A = HeifApi::Get();
    heif_image* image = nullptr;
    ~Image()
    {
        if (image)
            A->heif_image_release(image);
    }
};

} // namespace

std::optional<PictureHeader> ProbeHeif(const uint8_t* data, size_t size)
{
    Context c;
    if (!Open(c, data, size))
        return std::nullopt;
    const HeifApi* A = c.A;
    const int w = A->heif_image_handle_get_width(c.handle);
    const int h = A->heif_image_handle_get_height(c.handle);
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
    const HeifApi* A = c.A;
    const int w = A->heif_image_handle_get_width(c.handle);
    const int h = A->heif_image_handle_get_height(c.handle);
    // Both the stored size and the size after turning it are checked: the
    // decoder allocates the stored one first.
    if (w <= 0 || h <= 0 || !Allowed(uint64_t(w), uint64_t(h)) ||
        !Allowed(uint64_t(std::max(0, A->heif_image_handle_get_ispe_width(c.handle))),
                 uint64_t(std::max(0, A->heif_image_handle_get_ispe_height(c.handle)))))
        return nullptr;
    // A grid picture is put together at the size its grid box claims, which
    // the sizes above do not show: libheif is held to the sides accepted,
    // with room for the coded size, which HEVC rounds up to its blocks.
    A->heif_context_set_maximum_image_size_limit(c.ctx, std::max(w, h) + 256);
    const bool alpha = A->heif_image_handle_has_alpha_channel(c.handle) != 0;
    auto decoded = std::make_shared<Image>();
    if (A->heif_decode_image(c.handle, &decoded->image, heif_colorspace_RGB,
                             alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                             nullptr)
                .code != heif_error_Ok ||
        !decoded->image)
        return nullptr;
    if (A->heif_image_get_width(decoded->image, heif_channel_interleaved) != w ||
        A->heif_image_get_height(decoded->image, heif_channel_interleaved) != h)
        return nullptr;
    int stride = 0;
    const uint8_t* pixels =
        A->heif_image_get_plane_readonly(decoded->image, heif_channel_interleaved, &stride);
    if (!pixels || stride < w * (alpha ? 4 : 3))
        return nullptr;
    return std::make_unique<InterleavedPicture>(w, h, false, alpha ? Layout::Rgba : Layout::Rgb,
                                                pixels, size_t(stride), options.background,
                                                decoded);
}

std::string HeifVersion()
{
    const HeifApi* A = HeifApi::Get();
    return A ? A->heif_get_version() : "(not installed)";
}

} // namespace picture
