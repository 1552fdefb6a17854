// The image probe on arbitrary bytes: BMP header, JPEG header, GIF and PNG.
#include "list/imageprobe.h"
#include "../image/limit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int limit = UseFuzzPixelLimit();
    (void)limit;
    ImageFacts facts = ProbeImageMemory(data, size);
    // Either every fact is known or none is.
    if (facts.imageType == kImageTypeUnknown &&
        (facts.width != -1 || facts.height != -1 || facts.size != -1 || facts.bitsPerPixel != -1))
        __builtin_trap();
    return 0;
}
