// The BMP reader on arbitrary bytes.
#include "image/bmp.h"
#include "limit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return UseFuzzPixelLimit();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto px = ReadBmpMemory(data, size);
    if (px && (px->width <= 0 || px->height <= 0 ||
               px->argb.size() != size_t(px->width) * size_t(px->height)))
        __builtin_trap();
    return 0;
}
