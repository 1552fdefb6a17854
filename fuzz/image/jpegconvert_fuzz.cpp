// The whole JPEG to BMP conversion on arbitrary bytes, by one decoder and in
// strips; the size picks the mode.
#include "image/jpeg.h"
#include "limit.h"

#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return UseFuzzPixelLimit();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int mode = int(size % 3);
    SetJpegStripsOverride(1);
    auto bmp = ConvertJpegMemoryToBmp(data, size, mode);
    // Decoded in strips, the result is exactly that of one decoder.
    SetJpegStripsOverride(3);
    auto strips = ConvertJpegMemoryToBmp(data, size, mode);
    if (bmp.has_value() != strips.has_value() || (bmp && *bmp != *strips))
        __builtin_trap();
    if (!bmp)
        return 0;
    // The file must describe exactly the bytes it holds.
    uint32_t fileSize = 0;
    if (bmp->size() < 54 || std::memcmp(bmp->data(), "BM", 2) != 0)
        __builtin_trap();
    std::memcpy(&fileSize, bmp->data() + 2, 4);
    if (fileSize != bmp->size())
        __builtin_trap();
    return 0;
}
