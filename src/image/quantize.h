#pragma once

// Reduces an 8-bit RGB picture to a palette of at most 256 colours chosen for
// it, with Floyd-Steinberg dithering: the pixels libjpeg's two-pass quantizer
// gives, the same colour map in the same order and the same indices, only
// faster. The picture comes whole, rows top to bottom, 3 bytes a pixel in
// R, G, B order.

#include <cstddef>
#include <cstdint>

namespace quantize {

// Cells of the colour histogram: red and blue cut to 5 bits, green to 6.
constexpr int kCells = 1 << 16;

inline int CellOf(int r, int g, int b)
{
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}

// Counts the pixels of each cell into cells[kCells], each count stopping at
// 65535. The rows are shared out over up to `threads` threads (0: as many as
// suit the machine and the picture). Throws std::bad_alloc when memory runs
// out.
void CountColours(const uint8_t* rgb, int width, int height, size_t stride, uint16_t* cells,
                  int threads = 0);

// The same in parts, for counting rows while they are decoded: AddCounts
// adds the pixels of some rows to counts[kCells] (one array for each
// thread), SumCounts adds up the arrays and caps each cell. Each array
// caps at 65535 too, and the capped sum is still that of one pass over the
// picture: an array that reached the cap makes the sum reach it as well.
void AddCounts(const uint8_t* rgb, int width, int rows, size_t stride, uint16_t* counts);
void SumCounts(const uint16_t* const* counts, int arrays, uint16_t* cells);

// Median cut of the counted cells into at most `wanted` boxes (1 to 256), each
// box's pixel-weighted mean being one colour. Returns the number of colours
// written to palette.
int ChooseColours(const uint16_t* cells, int wanted, uint8_t palette[][3]);

// Maps every pixel to its palette index with serpentine Floyd-Steinberg
// dithering, writing row y's indices at out + y * outStride. out may be the
// picture itself when width <= outStride <= stride: each row is read before
// the rows after it are written over.
bool MapDithered(const uint8_t* rgb, int width, int height, size_t stride,
                 const uint8_t palette[][3], int colours, uint8_t* out, size_t outStride);

// All three steps with 236 colours unless told otherwise. Returns false for a
// picture with no pixels, a stride too small, or when memory runs out.
bool Quantize(const uint8_t* rgb, int width, int height, size_t stride, uint8_t* out,
              size_t outStride, uint8_t palette[256][3], int* colours, int wanted = 236);

// The same with the indices written over the picture, row y's at
// rgb + y * outStride (width <= outStride <= stride), so no second buffer of
// the picture's size is needed.
bool QuantizeInPlace(uint8_t* rgb, int width, int height, size_t stride, size_t outStride,
                     uint8_t palette[256][3], int* colours, int wanted = 236);

} // namespace quantize
