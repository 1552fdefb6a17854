// GIF loading on arbitrary bytes.
#include "image/imagelib.h"
#include "limit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return UseFuzzPixelLimit();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CImageObject image;
    if (!image.LoadFromMemory(data, size, kImageGif))
        return 0;
    if (image.Width() <= 0 || image.Height() <= 0 || image.Depth() != 8 ||
        image.Palette().empty() || image.Palette().size() > 256)
        __builtin_trap();
    // Touch the last byte so the sanitizer checks the buffer's size.
    volatile uint8_t last = image.Row(image.Height() - 1)[image.Stride() - 1];
    (void)last;
    return 0;
}
