// The whole JPEG to BMP conversion on arbitrary bytes, by one decoder and in
// strips; the size picks the mode.
#include "image/jpeg.h"
#include "image/jpegsource.h"
#include "limit.h"

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

// libjpeg's own two-pass quantizer on an upright colour picture, as mode 2
// once used it: the BMP's palette and rows, compared with ours. False when
// libjpeg fails or the picture is not such a one.
bool LibjpegAgrees(const uint8_t* data, size_t size, const std::vector<uint8_t>& ours, bool& same)
{
    jpeg_decompress_struct c;
    jpegio::ErrorManager err;
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegio::JumpBack;
    err.pub.output_message = jpegio::SayNothing;
    err.pub.emit_message = jpegio::SayNothingAtLevel;
    jpeg_create_decompress(&c);
    // Held outside the jump's reach: nothing here has a destructor to skip.
    static thread_local std::vector<uint8_t> row;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpegio::AttachSource(&c, nullptr, data, size, 0);
    jpeg_read_header(&c, TRUE);
    if (c.out_color_space != JCS_RGB) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    c.quantize_colors = TRUE;
    c.dither_mode = JDITHER_FS;
    c.desired_number_of_colors = 236;
    jpeg_start_decompress(&c);
    const size_t w = c.output_width, h = c.output_height, pitch = (w + 3) & ~size_t(3);
    same = ours.size() == 54 + 1024 + pitch * h;
    row.resize(w);
    while (same && c.output_scanline < h) {
        const size_t y = c.output_scanline;
        JSAMPROW p = row.data();
        jpeg_read_scanlines(&c, &p, 1);
        same = std::memcmp(ours.data() + 54 + 1024 + (h - 1 - y) * pitch, p, w) == 0;
    }
    for (int i = 0; same && i < c.actual_number_of_colors; ++i)
        same = ours[54 + 4 * i] == c.colormap[2][i] && ours[55 + 4 * i] == c.colormap[1][i] &&
               ours[56 + 4 * i] == c.colormap[0][i];
    jpeg_abort_decompress(&c);
    jpeg_destroy_decompress(&c);
    return true;
}

} // namespace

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
    // Mode 2 quantizes as libjpeg does.
    const auto probe = ProbeJpegMemory(data, size);
    bool same = true;
    if (mode == 2 && probe && probe->orientation == 1 && LibjpegAgrees(data, size, *bmp, same) &&
        !same)
        __builtin_trap();
    return 0;
}
