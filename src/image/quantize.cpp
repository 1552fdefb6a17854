// Two-pass colour quantizing after Heckbert's median cut, written to give
// exactly the pixels of the Independent JPEG Group's quantizer (libjpeg's
// jquant2) with its usual settings: the histogram precision, the distance
// weights, the box choice, the rounding of the box means, the error limiting
// curve and the order of the dithering are theirs, because any difference
// there shows as different pixels. The work is arranged differently: the
// histogram is counted on several threads, the nearest-colour table is
// filled for the whole colour space at once, on several threads, and the
// dithering loop is arranged for the shortest chain from pixel to pixel.

#include "image/quantize.h"

#include "platform/split.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace quantize {

namespace {

// Histogram axes: cells per axis, the bits cut from a sample, and the weight
// of a difference along the axis in the colour distance (IJG: 2 for red,
// 3 for green, 1 for blue, after the NTSC gray weights).
constexpr int kAxisCells[3] = {32, 64, 32};
constexpr int kShift[3] = {3, 2, 3};
constexpr int kWeight[3] = {2, 3, 1};

inline int CellIndex(int r, int g, int b)
{
    return r << 11 | g << 5 | b;
}

using platform::Split;
using platform::ThreadsFor;

// --- Choosing the colours ---------------------------------------------------

struct Box {
    int lo[3];
    int hi[3];
    int64_t volume; // squared weighted diagonal; 0 when the box is one cell
    int64_t filled; // cells with at least one pixel
};

// Weighted length of a box's side along an axis, in sample units.
inline int64_t Side(const Box& b, int axis)
{
    return int64_t((b.hi[axis] - b.lo[axis]) << kShift[axis]) * kWeight[axis];
}

// Shrinks the box to the cells that hold pixels and recounts it.
void Shrink(const uint16_t* cells, Box& b)
{
    int lo[3] = {b.hi[0], b.hi[1], b.hi[2]};
    int hi[3] = {b.lo[0], b.lo[1], b.lo[2]};
    int64_t filled = 0;
    for (int r = b.lo[0]; r <= b.hi[0]; ++r)
        for (int g = b.lo[1]; g <= b.hi[1]; ++g) {
            const uint16_t* row = cells + CellIndex(r, g, 0);
            for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                if (row[bl] == 0)
                    continue;
                ++filled;
                lo[0] = std::min(lo[0], r), hi[0] = std::max(hi[0], r);
                lo[1] = std::min(lo[1], g), hi[1] = std::max(hi[1], g);
                lo[2] = std::min(lo[2], bl), hi[2] = std::max(hi[2], bl);
            }
        }
    if (filled > 0) {
        std::copy(lo, lo + 3, b.lo);
        std::copy(hi, hi + 3, b.hi);
    }
    b.filled = filled;
    b.volume = 0;
    for (int axis = 0; axis < 3; ++axis)
        b.volume += Side(b, axis) * Side(b, axis);
}

// The box to cut next: while fewer than half the colours are made, the one
// with the most filled cells, then the largest; the first of equals. Only a
// box of more than one cell can be cut.
Box* NextToCut(std::vector<Box>& boxes, bool byFilled)
{
    Box* best = nullptr;
    int64_t most = 0;
    for (Box& b : boxes) {
        const int64_t measure = byFilled ? b.filled : b.volume;
        if (b.volume > 0 && measure > most) {
            best = &b;
            most = measure;
        }
    }
    return best;
}

// The pixel-weighted mean of a box, each cell counted at its centre.
void MeanOf(const uint16_t* cells, const Box& b, uint8_t out[3])
{
    int64_t total = 0;
    int64_t sum[3] = {0, 0, 0};
    for (int r = b.lo[0]; r <= b.hi[0]; ++r)
        for (int g = b.lo[1]; g <= b.hi[1]; ++g) {
            const uint16_t* row = cells + CellIndex(r, g, 0);
            for (int bl = b.lo[2]; bl <= b.hi[2]; ++bl) {
                const int64_t n = row[bl];
                if (n == 0)
                    continue;
                total += n;
                sum[0] += ((r << 3) + 4) * n;
                sum[1] += ((g << 2) + 2) * n;
                sum[2] += ((bl << 3) + 4) * n;
            }
        }
    for (int c = 0; c < 3; ++c)
        out[c] = total > 0 ? uint8_t((sum[c] + total / 2) / total) : 0;
}

// --- Nearest colours ----------------------------------------------------------

// Entry of the nearest-colour table: the palette index, then the colour's
// red, green and blue, so that one cache line read gives all the dithering
// loop needs.
using Nearest = uint8_t[4];

// The table is filled a block of 4 x 8 x 4 cells at a time: only colours that
// could be the nearest to some cell of the block are tried on its cells (a
// colour whose nearest point of the block is farther than some other colour's
// farthest point cannot win anywhere in it). Each cell gets the colour
// nearest to its centre, the lowest index among equals.
constexpr int kBlock[3] = {4, 8, 4};

// The table is stored block by block (128 cells, 512 bytes), so the cells
// around a colour, where dithering moves it, share few cache lines.
inline int Slot(int r, int g, int b)
{
    return ((r >> 2) << 6 | (g >> 3) << 3 | (b >> 2)) << 7 | (r & 3) << 5 | (g & 7) << 2 | (b & 3);
}

void FillBlock(const uint8_t palette[][3], int colours, int br, int bg, int bb, Nearest* table)
{
    // Centres of the block's first and last cells along each axis.
    const int first[3] = {(br * kBlock[0] << 3) + 4, (bg * kBlock[1] << 2) + 2,
                          (bb * kBlock[2] << 3) + 4};
    int last[3];
    for (int a = 0; a < 3; ++a)
        last[a] = first[a] + ((kBlock[a] - 1) << kShift[a]);

    int64_t nearest[256];
    int64_t closestFar = INT64_MAX;
    for (int i = 0; i < colours; ++i) {
        int64_t near = 0, far = 0;
        for (int a = 0; a < 3; ++a) {
            const int x = palette[i][a];
            int64_t dn = 0;
            if (x < first[a])
                dn = first[a] - x;
            else if (x > last[a])
                dn = x - last[a];
            const int64_t df = std::max(std::abs(x - first[a]), std::abs(x - last[a]));
            near += dn * dn * kWeight[a] * kWeight[a];
            far += df * df * kWeight[a] * kWeight[a];
        }
        nearest[i] = near;
        closestFar = std::min(closestFar, far);
    }
    uint8_t candidates[256];
    int count = 0;
    for (int i = 0; i < colours; ++i)
        if (nearest[i] <= closestFar)
            candidates[count++] = uint8_t(i);

    for (int dr = 0; dr < kBlock[0]; ++dr)
        for (int dg = 0; dg < kBlock[1]; ++dg)
            for (int db = 0; db < kBlock[2]; ++db) {
                const int cr = first[0] + (dr << 3), cg = first[1] + (dg << 2),
                          cb = first[2] + (db << 3);
                int best = candidates[0];
                int bestDist = INT32_MAX;
                for (int k = 0; k < count; ++k) {
                    const uint8_t* p = palette[candidates[k]];
                    const int er = (cr - p[0]) * 2, eg = (cg - p[1]) * 3, eb = cb - p[2];
                    const int d = er * er + eg * eg + eb * eb;
                    if (d < bestDist) {
                        bestDist = d;
                        best = candidates[k];
                    }
                }
                const int cell =
                    Slot(br * kBlock[0] + dr, bg * kBlock[1] + dg, bb * kBlock[2] + db);
                table[cell][0] = uint8_t(best);
                std::memcpy(table[cell] + 1, palette[best], 3);
            }
}

void FillNearest(const uint8_t palette[][3], int colours, Nearest* table, int threads)
{
    constexpr int blocks[3] = {32 / 4, 64 / 8, 32 / 4};
    constexpr int total = blocks[0] * blocks[1] * blocks[2];
    Split(total, threads, [&](int, int begin, int end) {
        for (int n = begin; n < end; ++n)
            FillBlock(palette, colours, n / (blocks[1] * blocks[2]), n / blocks[2] % blocks[1],
                      n % blocks[2], table);
    });
}

// --- Dithering ------------------------------------------------------------------

// IJG's error limiting curve: an error (in sample units) passes unchanged up
// to 16, at half slope up to 48, and is held at 32 beyond.
inline int LimitError(int e)
{
    const int a = e < 0 ? -e : e;
    const int limited = (std::min(a, 48) + std::min(a, 16)) >> 1;
    return e < 0 ? -limited : limited;
}

// The dithering loop is one chain of dependent steps from pixel to pixel
// (each pixel's error moves the next one's colour), so its speed is the
// chain's latency: these tables make the limiting of the error one load, and
// the clamping of the sample and the finding of its cell another.
//
// A pixel's carried error, in 16ths, is s = 7 x (the last pixel's error) +
// (what the row above left) + 8 for rounding, within +-4096.
constexpr int kErrorRange = 4096;

struct DitherTables {
    // limit[s + kErrorRange]: the limited error of s >> 4, in sample units.
    int8_t limit[2 * kErrorRange + 16];
    // By sample + limited error + 32 (that sum runs from -32 to 287):
    uint8_t sample[320];            // the sum held to 0..255
    const Nearest* red[320];        // the table's row for that red
    intptr_t green[320], blue[320]; // and the steps for green and blue, in entries
};

void MakeDitherTables(DitherTables& t, const Nearest* table)
{
    for (int s = -kErrorRange; s < kErrorRange + 16; ++s)
        t.limit[s + kErrorRange] = int8_t(LimitError(std::clamp(s >> 4, -255, 255)));
    for (int u = 0; u < 320; ++u) {
        const int v = std::clamp(u - 32, 0, 255);
        t.sample[u] = uint8_t(v);
        t.red[u] = table + Slot(v >> 3, 0, 0);
        t.green[u] = Slot(0, v >> 2, 0);
        t.blue[u] = Slot(0, 0, v >> 3);
    }
}

// Keeps the compiler from folding a pointer computed ahead of the chain back
// into the chain's own address arithmetic.
#define TAVREL_READY(x) asm("" : "+r"(x))

// One row, left to right (Step 1) or right to left (Step -1). carried holds
// an entry of 3 errors per column with a spare column at each end, so the
// first and last pixels need no test: at each column the entry holds the
// error for this row until the pixel is done, then the error for the next.
template <int Step>
#if defined(__GNUC__) && !defined(__clang__)
// Packing two colour channels in one vector register adds to the chain.
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
void DitherRow(const uint8_t* in, uint8_t* out, int width, int* carried, const DitherTables& t)
{
    const int first = Step > 0 ? 0 : width - 1;
    const uint8_t* px = in + first * 3;
    uint8_t* o = out + first;
    int* e = carried + (first + 1) * 3;
    int* const end = e + width * 3 * Step;
    const int8_t* limit = t.limit + kErrorRange + 8;
    intptr_t last0 = 0, last1 = 0, last2 = 0;  // the last pixel's error
    int behind0 = 0, behind1 = 0, behind2 = 0; // the column behind's, less its 3/16
    for (; e != end; e += 3 * Step, px += 3 * Step, o += Step) {
        const intptr_t s0 = px[0] + 32, s1 = px[1] + 32, s2 = px[2] + 32;
        const Nearest* const* red = t.red + s0;
        const intptr_t* green = t.green + s1;
        const intptr_t* blue = t.blue + s2;
        TAVREL_READY(red);
        TAVREL_READY(green);
        TAVREL_READY(blue);
        const intptr_t l0 = limit[last0 * 7 + e[0]];
        const intptr_t l1 = limit[last1 * 7 + e[1]];
        const intptr_t l2 = limit[last2 * 7 + e[2]];
        const uint8_t* nearest = (red[l0] + green[l1])[blue[l2]];
        *o = nearest[0];
        const intptr_t err0 = intptr_t(t.sample[s0 + l0]) - nearest[1];
        const intptr_t err1 = intptr_t(t.sample[s1 + l1]) - nearest[2];
        const intptr_t err2 = intptr_t(t.sample[s2 + l2]) - nearest[3];
        int* prev = e - 3 * Step;
        prev[0] = behind0 + int(err0) * 3;
        prev[1] = behind1 + int(err1) * 3;
        prev[2] = behind2 + int(err2) * 3;
        behind0 = int(last0 + err0 * 5);
        behind1 = int(last1 + err1 * 5);
        behind2 = int(last2 + err2 * 5);
        last0 = err0;
        last1 = err1;
        last2 = err2;
    }
    int* lastColumn = e - 3 * Step;
    lastColumn[0] = behind0;
    lastColumn[1] = behind1;
    lastColumn[2] = behind2;
}

#undef TAVREL_READY

} // namespace

void AddCounts(const uint8_t* rgb, int width, int rows, size_t stride, uint16_t* counts)
{
    for (int y = 0; y < rows; ++y) {
        const uint8_t* p = rgb + size_t(y) * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            uint16_t& c = counts[CellOf(p[0], p[1], p[2])];
            c = uint16_t(c + (c != 65535));
        }
    }
}

void SumCounts(const uint16_t* const* counts, int arrays, uint16_t* cells)
{
    for (int c = 0; c < kCells; ++c) {
        uint64_t sum = 0;
        for (int i = 0; i < arrays; ++i)
            sum += counts[i][c];
        cells[c] = uint16_t(std::min<uint64_t>(sum, 65535));
    }
}

void CountColours(const uint8_t* rgb, int width, int height, size_t stride, uint16_t* cells,
                  int threads)
{
    threads = ThreadsFor(size_t(width) * size_t(height), 1 << 20, threads);
    threads = std::clamp(threads, 1, std::max(1, height));
    std::vector<std::vector<uint16_t>> counts(static_cast<size_t>(threads),
                                              std::vector<uint16_t>(kCells, 0));
    Split(height, threads, [&](int part, int y0, int y1) {
        AddCounts(rgb + size_t(y0) * stride, width, y1 - y0, stride, counts[size_t(part)].data());
    });
    std::vector<const uint16_t*> arrays;
    for (const auto& mine : counts)
        arrays.push_back(mine.data());
    SumCounts(arrays.data(), threads, cells);
}

int ChooseColours(const uint16_t* cells, int wanted, uint8_t palette[][3])
{
    wanted = std::clamp(wanted, 1, 256);
    std::vector<Box> boxes;
    boxes.reserve(size_t(wanted));
    boxes.push_back(
        Box{{0, 0, 0}, {kAxisCells[0] - 1, kAxisCells[1] - 1, kAxisCells[2] - 1}, 0, 0});
    Shrink(cells, boxes[0]);
    while (int(boxes.size()) < wanted) {
        Box* cut = NextToCut(boxes, int(boxes.size()) * 2 <= wanted);
        if (!cut)
            break;
        // Cut across the longest weighted side, in the middle; of equal
        // sides green goes first, then red, then blue.
        int axis = 1;
        int64_t longest = Side(*cut, 1);
        if (Side(*cut, 0) > longest) {
            axis = 0;
            longest = Side(*cut, 0);
        }
        if (Side(*cut, 2) > longest)
            axis = 2;
        Box upper = *cut;
        const int middle = (cut->lo[axis] + cut->hi[axis]) / 2;
        cut->hi[axis] = middle;
        upper.lo[axis] = middle + 1;
        Shrink(cells, *cut);
        Shrink(cells, upper);
        boxes.push_back(upper);
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        MeanOf(cells, boxes[i], palette[i]);
    return int(boxes.size());
}

bool MapDithered(const uint8_t* rgb, int width, int height, size_t stride,
                 const uint8_t palette[][3], int colours, uint8_t* out, size_t outStride)
{
    if (width <= 0 || height <= 0 || colours <= 0 || colours > 256)
        return false;
    std::unique_ptr<Nearest[]> table(new (std::nothrow) Nearest[kCells]);
    std::unique_ptr<DitherTables> tables(new (std::nothrow) DitherTables);
    if (!table || !tables)
        return false;
    FillNearest(palette, colours, table.get(), ThreadsFor(size_t(width) * height, 1 << 18, 0));
    MakeDitherTables(*tables, table.get());

    std::vector<int> carried;
    std::vector<uint8_t> copy;
    try {
        carried.assign(size_t(width + 2) * 3, 0);
        copy.reserve(size_t(width) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = rgb + size_t(y) * stride;
        uint8_t* dst = out + size_t(y) * outStride;
        // Indices written over the row being read: read from a copy.
        if (dst < in + size_t(width) * 3 && in < dst + width) {
            copy.assign(in, in + size_t(width) * 3);
            in = copy.data();
        }
        if (y & 1)
            DitherRow<-1>(in, dst, width, carried.data(), *tables);
        else
            DitherRow<1>(in, dst, width, carried.data(), *tables);
    }
    return true;
}

bool Quantize(const uint8_t* rgb, int width, int height, size_t stride, uint8_t* out,
              size_t outStride, uint8_t palette[256][3], int* colours, int wanted)
{
    if (width <= 0 || height <= 0 || stride < size_t(width) * 3 || outStride < size_t(width))
        return false;
    try {
        std::unique_ptr<uint16_t[]> cells(new uint16_t[kCells]);
        CountColours(rgb, width, height, stride, cells.get());
        const int n = ChooseColours(cells.get(), wanted, palette);
        cells.reset();
        if (!MapDithered(rgb, width, height, stride, palette, n, out, outStride))
            return false;
        if (colours)
            *colours = n;
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool QuantizeInPlace(uint8_t* rgb, int width, int height, size_t stride, size_t outStride,
                     uint8_t palette[256][3], int* colours, int wanted)
{
    if (outStride > stride)
        return false;
    return Quantize(rgb, width, height, stride, rgb, outStride, palette, colours, wanted);
}

} // namespace quantize
