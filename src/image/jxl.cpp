// JPEG XL through libjxl: the first frame as the decoder composes it, in
// its stored orientation applied, decoded straight into a buffer of ours.

#include "image/pictureformats.h"
#include "platform/split.h"

#include "image/lazylib.h"

#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

namespace picture {

namespace {

#define JXL_FUNCTIONS(X)                                                                           \
    X(JxlDecoderCreate)                                                                            \
    X(JxlDecoderDestroy)                                                                           \
    X(JxlDecoderSubscribeEvents)                                                                   \
    X(JxlDecoderSetInput)                                                                          \
    X(JxlDecoderCloseInput)                                                                        \
    X(JxlDecoderProcessInput)                                                                      \
    X(JxlDecoderGetBasicInfo)                                                                      \
    X(JxlDecoderSetParallelRunner)                                                                 \
    X(JxlDecoderImageOutBufferSize)                                                                \
    X(JxlDecoderSetImageOutBuffer)                                                                 \
    X(JxlDecoderVersion)
LAZY_LIBRARY(JxlApi, "libjxl.so.0.7", JXL_FUNCTIONS)
#define JXL_THREAD_FUNCTIONS(X)                                                                    \
    X(JxlThreadParallelRunnerCreate)                                                               \
    X(JxlThreadParallelRunnerDestroy)                                                              \
    X(JxlThreadParallelRunner)
LAZY_LIBRARY(JxlThreadsApi, "libjxl_threads.so.0.7", JXL_THREAD_FUNCTIONS)

struct Decoder {
    const JxlApi* A = JxlApi::Get();
    const JxlThreadsApi* T = JxlThreadsApi::Get();
    JxlDecoder* d = A ? A->JxlDecoderCreate(nullptr) : nullptr;
    void* runner = nullptr;
    ~Decoder()
    {
        if (d)
            A->JxlDecoderDestroy(d);
        if (runner)
            T->JxlThreadParallelRunnerDestroy(runner);
    }
};

// Runs the decoder to its basic info (the header).
bool ReadInfo(Decoder& dec, const uint8_t* data, size_t size, int events, JxlBasicInfo& info)
{
    const JxlApi* A = dec.A;
    if (!dec.d ||
        A->JxlDecoderSubscribeEvents(dec.d, JXL_DEC_BASIC_INFO | events) != JXL_DEC_SUCCESS ||
        A->JxlDecoderSetInput(dec.d, data, size) != JXL_DEC_SUCCESS)
        return false;
    A->JxlDecoderCloseInput(dec.d);
    if (A->JxlDecoderProcessInput(dec.d) != JXL_DEC_BASIC_INFO ||
        A->JxlDecoderGetBasicInfo(dec.d, &info) != JXL_DEC_SUCCESS)
        return false;
    return info.xsize > 0 && info.ysize > 0;
}

// The size as shown: orientations 5 to 8 turn the picture by a quarter.
void ShownSize(const JxlBasicInfo& info, uint32_t& width, uint32_t& height)
{
    const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
    width = turned ? info.ysize : info.xsize;
    height = turned ? info.xsize : info.ysize;
}

bool Grey(const JxlBasicInfo& info)
{
    return info.num_color_channels == 1 && info.alpha_bits == 0;
}

} // namespace

std::optional<PictureHeader> ProbeJxl(const uint8_t* data, size_t size)
{
    Decoder dec;
    JxlBasicInfo info;
    if (!ReadInfo(dec, data, size, 0, info))
        return std::nullopt;
    PictureHeader h;
    uint32_t w = 0, hgt = 0;
    ShownSize(info, w, hgt);
    if (w > INT32_MAX || hgt > INT32_MAX)
        return std::nullopt;
    h.width = int(w);
    h.height = int(hgt);
    h.bitsPerPixel = Grey(info) ? 8 : 24;
    return h;
}

std::unique_ptr<DecodedPicture> DecodeJxl(const uint8_t* data, size_t size,
                                          const PictureOptions& options)
{
    Decoder dec;
    // The runner must be in place before the header is read, when the
    // picture's size is not known yet: the file's size stands in for it
    // (a compressed picture is rarely more than 8 times smaller).
    const int threads = platform::ThreadsFor(size * 8, 1u << 20);
    if (threads > 1 && dec.A && dec.T) {
        dec.runner = dec.T->JxlThreadParallelRunnerCreate(nullptr, size_t(threads));
        if (dec.runner && dec.A->JxlDecoderSetParallelRunner(dec.d, dec.T->JxlThreadParallelRunner,
                                                             dec.runner) != JXL_DEC_SUCCESS)
            return nullptr;
    }
    JxlBasicInfo info;
    if (!ReadInfo(dec, data, size, JXL_DEC_FULL_IMAGE, info))
        return nullptr;
    uint32_t width = 0, height = 0;
    ShownSize(info, width, height);
    if (!Allowed(width, height))
        return nullptr;
    const JxlApi* A = dec.A;
    const bool grey = Grey(info);
    const bool alpha = info.alpha_bits > 0;
    const uint32_t channels = grey ? 1 : alpha ? 4 : 3;
    const JxlPixelFormat format{channels, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const size_t stride = size_t(width) * channels;
    std::shared_ptr<uint8_t[]> pixels;
    for (;;) {
        const JxlDecoderStatus status = A->JxlDecoderProcessInput(dec.d);
        if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            size_t need = 0;
            if (A->JxlDecoderImageOutBufferSize(dec.d, &format, &need) != JXL_DEC_SUCCESS ||
                need != stride * height)
                return nullptr;
            pixels = AllocatePixels(need);
            if (!pixels || A->JxlDecoderSetImageOutBuffer(dec.d, &format, pixels.get(), need) !=
                               JXL_DEC_SUCCESS)
                return nullptr;
        } else if (status == JXL_DEC_FULL_IMAGE) {
            break; // the first frame is all we show
        } else {
            // An error, or input that ends before the frame does.
            return nullptr;
        }
    }
    if (!pixels)
        return nullptr;
    return std::make_unique<InterleavedPicture>(int(width), int(height), grey,
                                                grey    ? Layout::Grey
                                                : alpha ? Layout::Rgba
                                                        : Layout::Rgb,
                                                pixels.get(), stride, options.background, pixels);
}

std::string JxlVersion()
{
    const JxlApi* A = JxlApi::Get();
    if (!A)
        return "(not installed)";
    const uint32_t v = A->JxlDecoderVersion();
    return std::to_string(v / 1000000) + "." + std::to_string(v / 1000 % 1000) + "." +
           std::to_string(v % 1000);
}

} // namespace picture
