#pragma once

// libjpeg's own decode of a JPEG in memory, as the reference our decoding
// and quantizing are held against: RGB (or grey) rows top first, or with
// `quantize` the indices of its two-pass quantizer (236 colours,
// Floyd-Steinberg) and their colours. Warnings are not printed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

struct LibjpegPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // samples, or indices when quantized
    std::vector<uint8_t> palette; // R, G, B per colour when quantized
};

inline LibjpegPicture DecodeWithLibjpeg(const uint8_t* data, size_t size, bool quantize)
{
    jpeg_decompress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    err.emit_message = [](j_common_ptr, int) {};
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data, static_cast<unsigned long>(size));
    jpeg_read_header(&c, TRUE);
    if (quantize) {
        c.quantize_colors = TRUE;
        c.dither_mode = JDITHER_FS;
        c.desired_number_of_colors = 236;
    }
    jpeg_start_decompress(&c);
    LibjpegPicture p;
    p.width = int(c.output_width);
    p.height = int(c.output_height);
    const size_t row = size_t(p.width) * size_t(c.output_components);
    p.pixels.resize(row * size_t(p.height));
    while (c.output_scanline < c.output_height) {
        JSAMPROW r = p.pixels.data() + row * c.output_scanline;
        jpeg_read_scanlines(&c, &r, 1);
    }
    for (int i = 0; quantize && i < c.actual_number_of_colors; ++i)
        for (int k = 0; k < 3; ++k)
            p.palette.push_back(c.colormap[k][i]);
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return p;
}
