#pragma once

#include "image/imagelib.h"

// Under the sanitizers every byte costs more; a smaller pixel limit keeps a
// tiny header that announces a huge picture from reading as a memory fault.
inline int UseFuzzPixelLimit()
{
    SetImagePixelLimit(uint64_t(1) << 18);
    return 0;
}
