// The JPEG header probe on arbitrary bytes.
#include "image/jpeg.h"
#include "limit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return UseFuzzPixelLimit();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (auto info = ProbeJpegMemory(data, size))
        if (info->width <= 0 || info->height <= 0)
            __builtin_trap();
    return 0;
}
