// One of the newer formats' decoders (chosen when built) on arbitrary
// bytes: the sniff, the header probe, and the whole decode row by row. The
// input's first byte picks the SVG's drawing size and the background.
#include "image/picture.h"
#include "limit.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return UseFuzzPixelLimit();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)SniffPictureType(data, size);
    const std::optional<PictureHeader> header = ProbePicture(data, size, TAVREL32_FUZZ_TYPE);
    if (header && (header->bitsPerPixel != 8 && header->bitsPerPixel != 24))
        __builtin_trap();
    PictureOptions options;
    const uint8_t pick = size ? data[0] : 0;
    options.background = pick * 0x010203u & 0xffffff;
    options.fillScreen = pick & 1;
    options.screenWidth = 16 + (pick & 0x3f);
    options.screenHeight = 9 + (pick >> 4);
    std::unique_ptr<DecodedPicture> picture =
        DecodePicture(data, size, TAVREL32_FUZZ_TYPE, options);
    if (!picture)
        return 0;
    if (picture->Width() <= 0 || picture->Height() <= 0 ||
        (picture->Depth() != 8 && picture->Depth() != 24))
        __builtin_trap();
    // Every row, so the sanitizers see each byte read.
    std::vector<uint8_t> row(size_t(picture->Width()) * size_t(picture->Depth() / 8));
    for (int y = picture->Height() - 1; y >= 0; --y)
        if (!picture->FillRow(y, row.data()))
            break;
    return 0;
}
