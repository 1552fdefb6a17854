// HEIF and HEIC through libheif: the primary picture, its stored rotation
// and mirroring applied (libheif's default, as EXIF orientation is applied
// to a JPEG), converted to RGB by libheif.

#include "image/pictureformats.h"

#include "image/lazylib.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace picture {

namespace {

// A libheif function has to be on this list before the code below can call it through HeifApi.
#define HEIF_FUNCTIONS(X)                                                                          \
    X(heif_init)                                                                                   \
    X(heif_check_filetype)                                                                         \
    X(heif_context_alloc)                                                                          \
    X(heif_context_free)                                                                           \
    X(heif_context_set_maximum_image_size_limit)                                                   \
    X(heif_context_read_from_reader)                                                               \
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
// HeifApi::Get() can give null: Open and HeifVersion check for it, and the rest of the code runs
// only after Open has succeeded.
LAZY_LIBRARY(HeifApi, "libheif.so.1", HEIF_FUNCTIONS)

struct Context {
    const HeifApi* A = HeifApi::Get();
    heif_context* ctx = nullptr;
    heif_image_handle* handle = nullptr;
    // The handle goes before the context it came from. Both pointers stay null until Open fills
    // them, so a Context that Open gave up on halfway still cleans up exactly what it got.
    ~Context()
    {
        if (handle)
            A->heif_image_handle_release(handle);
        if (ctx)
            A->heif_context_free(ctx);
    }
};

// The static flag lets one thread run heif_init while others wait for it, however many pictures
// are opened at once. Nothing here undoes the initialisation.
void InitOnce(const HeifApi* A)
{
    static std::once_flag once;
    std::call_once(once, [A] { A->heif_init(nullptr); });
}

// Where libheif reads from: the caller's bytes, or a file read as libheif
// asks for its parts (so a large file is never held twice, once mapped and
// once in libheif's own copies).
struct Source {
    // When this is set, Read copies from memory; when it is null, Read uses fd.
    const uint8_t* data = nullptr;
    // Borrowed: nothing here closes it.
    int fd = -1;
    int64_t size = 0;
    // The offset of the next Read, kept here for both kinds of source and moved only by Read and
    // Seek.
    int64_t pos = 0;
};

int64_t Position(void* user)
{
    return static_cast<Source*>(user)->pos;
}

// All or nothing: returns 0 when all n bytes were delivered and 1 otherwise, with pos unchanged on
// failure. At size 100 and pos 90, a request for 20 bytes would end at 110 and is refused before
// anything is copied.
int Read(void* out, size_t n, void* user)
{
    auto* s = static_cast<Source*>(user);
    if (s->pos < 0 || uint64_t(s->pos) + n > uint64_t(s->size))
        return 1;
    if (s->data) {
        std::memcpy(out, s->data + s->pos, n);
    } else {
        for (size_t done = 0; done < n;) {
            // pread may deliver less than asked, hence the loop, and it leaves the descriptor's
            // own offset alone. Getting 0 here means the file ended before the stated size, which
            // counts as a failure.
            const ssize_t got = pread(s->fd, static_cast<uint8_t*>(out) + done, n - done,
                                      off_t(s->pos + int64_t(done)));
            if (got <= 0)
                return 1;
            done += size_t(got);
        }
    }
    s->pos += int64_t(n);
    return 0;
}

// A target equal to size is accepted: it is the end position, from which only a read of 0 bytes
// succeeds.
int Seek(int64_t to, void* user)
{
    auto* s = static_cast<Source*>(user);
    if (to < 0 || to > s->size)
        return 1;
    s->pos = to;
    return 0;
}

// The full size is known from the start, so the answer is immediate: either the target is within
// it or it lies past the end for good.
heif_reader_grow_status WaitForSize(int64_t target, void* user)
{
    return target <= static_cast<Source*>(user)->size ? heif_reader_grow_status_size_reached
                                                      : heif_reader_grow_status_size_beyond_eof;
}

// The leading 1 is the version of libheif's reader interface. The table holds no state of its own;
// each callback gets its Source through the user pointer, so one constant serves all pictures.
const heif_reader kReader{1, Position, Read, Seek, WaitForSize};

// Reads the file's boxes and finds its primary picture; its pixels stay
// undecoded.
bool Open(Context& c, Source& source)
{
    const HeifApi* A = c.A;
    if (!A || source.size <= 0)
        return false;
    InitOnce(A);
    uint8_t head[64] = {};
    // A file shorter than 64 bytes is probed with what it has, since Read refuses to go past the
    // end.
    const size_t n = size_t(std::min<int64_t>(source.size, sizeof head));
    // Read has moved pos, so Seek puts it back to 0 before libheif starts parsing. Only a definite
    // "no" stops here; less certain answers are left to the full parse below.
    if (Read(head, n, &source) != 0 || Seek(0, &source) != 0 ||
        A->heif_check_filetype(head, int(n)) == heif_filetype_no)
        return false;
    // Stored in c at once, so that the early returns below leave it to the destructor of Context.
    c.ctx = A->heif_context_alloc();
    if (!c.ctx)
        return false;
    // The context goes on reading through source when pixels are decoded later, so source must
    // stay alive until that is done.
    if (A->heif_context_read_from_reader(c.ctx, &kReader, &source, nullptr).code != heif_error_Ok)
        return false;
    return A->heif_context_get_primary_image_handle(c.ctx, &c.handle).code == heif_error_Ok &&
           c.handle;
}

// Owns a decoded image separately from Context, because the pixels have to outlive the context and
// handle that Decode frees on return.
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

// Takes the size from the parsed boxes without decoding pixels. The pixel limit is not applied
// here, only in Decode.
std::optional<PictureHeader> ProbeHeif(const uint8_t* data, size_t size)
{
    Context c;
    Source source{data, -1, int64_t(size)};
    if (!Open(c, source))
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

namespace {

// Shared by the memory and file entry points. Checks run from cheap to costly: sizes are judged
// before libheif decodes, and the result is checked again before its pixels are handed on.
std::unique_ptr<DecodedPicture> Decode(Source& source, const PictureOptions& options)
{
    Context c;
    if (!Open(c, source))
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
    // Decides the chroma requested, the bytes per pixel in the stride check and the layout of the
    // result; the three must agree.
    const bool alpha = A->heif_image_handle_has_alpha_channel(c.handle) != 0;
    auto decoded = std::make_shared<Image>();
    if (A->heif_decode_image(c.handle, &decoded->image, heif_colorspace_RGB,
                             alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                             nullptr)
                .code != heif_error_Ok ||
        !decoded->image)
        return nullptr;
    // The picture below is built with w and h from the handle, so an image of another size would
    // have its rows read wrongly or past their end.
    if (A->heif_image_get_width(decoded->image, heif_channel_interleaved) != w ||
        A->heif_image_get_height(decoded->image, heif_channel_interleaved) != h)
        return nullptr;
    int stride = 0;
    const uint8_t* pixels =
        A->heif_image_get_plane_readonly(decoded->image, heif_channel_interleaved, &stride);
    // Rows may be padded but never shorter than their pixels: a width of 100 needs a stride of at
    // least 400 with alpha and 300 without.
    if (!pixels || stride < w * (alpha ? 4 : 3))
        return nullptr;
    // The pixels pointer leads into memory owned by decoded. Passing that shared pointer along
    // lets the picture keep the memory valid after this function returns.
    return std::make_unique<InterleavedPicture>(w, h, false, alpha ? Layout::Rgba : Layout::Rgb,
                                                pixels, size_t(stride), options.background,
                                                decoded);
}

} // namespace

std::unique_ptr<DecodedPicture> DecodeHeif(const uint8_t* data, size_t size,
                                           const PictureOptions& options)
{
    Source source{data, -1, int64_t(size)};
    return Decode(source, options);
}

// Reads at explicit offsets from the start of the file, so the descriptor's current position
// neither matters nor changes.
std::unique_ptr<DecodedPicture> DecodeHeifFile(int fd, uint64_t size, const PictureOptions& options)
{
    // Source keeps its size signed, and a larger value would turn negative in the cast.
    if (size > uint64_t(INT64_MAX))
        return nullptr;
    Source source{nullptr, fd, int64_t(size)};
    return Decode(source, options);
}

std::string HeifVersion()
{
    const HeifApi* A = HeifApi::Get();
    return A ? A->heif_get_version() : "(not installed)";
}

} // namespace picture
