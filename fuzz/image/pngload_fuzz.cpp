// PNG loading on arbitrary bytes.
#include "image/imagelib.h"
#include "limit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return UseFuzzPixelLimit();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CImageObject image;
    if (!image.LoadFromMemory(data, size, kImagePng))
        return 0;
    const int d = image.Depth();
    if (image.Width() <= 0 || image.Height() <= 0 ||
        (d != 1 && d != 2 && d != 4 && d != 8 && d != 24) ||
        (d <= 8 && (image.Palette().empty() || image.Palette().size() > 256)))
        __builtin_trap();
    // Reads the final byte of the bottom row, so a pixel buffer shorter than the reported height
    // and stride shows up under the sanitizers; volatile keeps the otherwise unused read from
    // being optimised away.
    volatile uint8_t last = image.Row(image.Height() - 1)[image.Stride() - 1];
    (void)last;
    return 0;
}
