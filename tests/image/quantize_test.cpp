// The quantizer must give the very pixels of libjpeg's own two-pass
// quantizer (236 colours, Floyd-Steinberg): each JPEG below is decoded once
// with libjpeg quantizing and once to RGB handed to ours, and the colour
// maps and the indices are compared byte for byte.

#include "fixtures.h"
#include "libjpegref.h"

#include "image/quantize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

using namespace fixtures;

namespace {

using Decoded = LibjpegPicture;

Decoded Decode(const Bytes& jpeg, bool quantize)
{
    return DecodeWithLibjpeg(jpeg.data(), jpeg.size(), quantize);
}

// Rectangles of flat colour over a noisy background, for histogram cells
// far over 65535 pixels and long runs of one colour.
Rgb FlatAreas(int w, int h, bool noise)
{
    Rgb px = noise ? Texture(w, h) : Rgb(size_t(w) * h, 0x808080);
    const uint32_t flats[4] = {0x2050a0, 0xf0f0e8, 0x102010, 0xc83020};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int q = (y * 2 / h) * 2 + (x * 2 / w);
            if ((x % (w / 2)) < w / 3 && (y % (h / 2)) < h / 3)
                px[size_t(y) * w + x] = flats[q];
        }
    return px;
}

// Smooth ramps: few pixels of each colour, much dithering.
Rgb Ramps(int w, int h)
{
    Rgb px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * w + x] = uint32_t(x * 255 / std::max(1, w - 1)) << 16 |
                                    uint32_t(y * 255 / std::max(1, h - 1)) << 8 |
                                    uint32_t((x + y) * 255 / std::max(1, w + h - 2));
    return px;
}

struct Case {
    std::string name;
    int width, height;
    Rgb pixels;
    int quality = 90;
    bool progressive = false;
    // What the fixture is there for: a palette under 236 colours, or a
    // histogram cell over the 65535 a cell holds.
    bool fewColours = false;
    bool fullCell = false;
};

std::vector<Case> Cases()
{
    return {
        {"noise", 64, 48, Texture(64, 48)},
        {"odd width", 37, 23, Texture(37, 23)},
        {"one pixel wide", 1, 57, Texture(1, 57)},
        {"one row", 61, 1, Texture(61, 1)},
        {"one pixel", 1, 1, Rgb{0x336699}, 90, false, true},
        {"ramps", 301, 203, Ramps(301, 203)},
        {"one colour", 48, 32, Rgb(48 * 32, 0x7f2a5c), 90, false, true},
        // Flat blocks on MCU bounds: a handful of colours, far under 236.
        {"few colours", 64, 64, FlatAreas(64, 64, false), 90, false, true},
        {"flat areas, large", 1000, 700, FlatAreas(1000, 700, true), 75, false, false, true},
        {"noise, large", 999, 701, Texture(999, 701), 95},
        {"progressive", 203, 150, Texture(203, 150), 85, true},
    };
}

TEST(Quantize, GivesLibjpegsPaletteAndIndices)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        JpegOptions o;
        o.quality = c.quality;
        o.progressive = c.progressive;
        const Bytes jpeg = MakeJpeg(c.width, c.height, c.pixels, o);
        const Decoded theirs = Decode(jpeg, true);
        Decoded rgb = Decode(jpeg, false);
        ASSERT_EQ(rgb.pixels.size(), size_t(c.width) * c.height * 3);

        uint8_t palette[256][3];
        int colours = 0;
        std::vector<uint8_t> ours(size_t(c.width) * c.height, 0xEE);
        ASSERT_TRUE(quantize::Quantize(rgb.pixels.data(), c.width, c.height, size_t(c.width) * 3,
                                       ours.data(), size_t(c.width), palette, &colours));
        ASSERT_EQ(size_t(colours) * 3, theirs.palette.size());
        if (c.fewColours) {
            EXPECT_LT(colours, 236);
        }
        if (c.fullCell) {
            std::vector<uint16_t> cells(quantize::kCells);
            quantize::CountColours(rgb.pixels.data(), c.width, c.height, size_t(c.width) * 3,
                                   cells.data());
            EXPECT_EQ(*std::max_element(cells.begin(), cells.end()), 65535);
        }
        EXPECT_EQ(0, std::memcmp(palette, theirs.palette.data(), theirs.palette.size()));
        size_t differ = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            differ += ours[i] != theirs.pixels[i];
        EXPECT_EQ(differ, 0u) << "of " << ours.size() << " pixels";

        // Written over the picture itself, rows padded as a BMP stores them.
        const size_t padded = (size_t(c.width) + 3) & ~size_t(3);
        const size_t stride = std::max(padded, size_t(c.width) * 3);
        std::vector<uint8_t> buffer(stride * c.height);
        for (int y = 0; y < c.height; ++y)
            std::memcpy(buffer.data() + y * stride, rgb.pixels.data() + y * c.width * 3,
                        size_t(c.width) * 3);
        uint8_t palette2[256][3];
        int colours2 = 0;
        ASSERT_TRUE(quantize::QuantizeInPlace(buffer.data(), c.width, c.height, stride, padded,
                                              palette2, &colours2));
        EXPECT_EQ(colours2, colours);
        differ = 0;
        for (int y = 0; y < c.height; ++y)
            differ += std::memcmp(buffer.data() + y * padded, ours.data() + y * c.width,
                                  size_t(c.width)) != 0;
        EXPECT_EQ(differ, 0u) << "rows differ in place";
    }
}

TEST(Quantize, CountsTheSameHoweverTheRowsAreShared)
{
    // 90,000 pixels of one colour: with seven threads no share reaches 65535, the
    // sum does; alone, or in the larger strip below, one share reaches it.
    const int w = 300, h = 300;
    Rgb px = Texture(w, h);
    std::fill(px.begin() + w * 10, px.end(), 0x2050a0);
    std::vector<uint8_t> rgb;
    for (uint32_t p : px)
        rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    std::vector<uint16_t> one(quantize::kCells), many(quantize::kCells);
    quantize::CountColours(rgb.data(), w, h, size_t(w) * 3, one.data(), 1);
    quantize::CountColours(rgb.data(), w, h, size_t(w) * 3, many.data(), 7);
    EXPECT_EQ(one, many);
    EXPECT_EQ(one[size_t(quantize::CellOf(0x20, 0x50, 0xa0))], 65535);

    // Counted in strips of uneven height, as a decoder hands them over.
    std::vector<uint16_t> top(quantize::kCells), rest(quantize::kCells);
    quantize::AddCounts(rgb.data(), w, 37, size_t(w) * 3, top.data());
    quantize::AddCounts(rgb.data() + 37 * w * 3, w, h - 37, size_t(w) * 3, rest.data());
    const uint16_t* arrays[] = {top.data(), rest.data()};
    std::vector<uint16_t> strips(quantize::kCells);
    quantize::SumCounts(arrays, 2, strips.data());
    EXPECT_EQ(strips, one);
}

TEST(Quantize, RefusesBadShapes)
{
    uint8_t rgb[12] = {};
    uint8_t out[12];
    uint8_t palette[256][3];
    int colours = -1;
    EXPECT_FALSE(quantize::Quantize(rgb, 0, 1, 3, out, 1, palette, &colours));
    EXPECT_FALSE(quantize::Quantize(rgb, 2, 0, 6, out, 2, palette, &colours));
    EXPECT_FALSE(quantize::Quantize(rgb, 4, 1, 6, out, 4, palette, &colours)); // stride < 3 x width
    EXPECT_FALSE(quantize::QuantizeInPlace(rgb, 2, 2, 6, 8, palette, &colours)); // out rows overlap
    EXPECT_EQ(colours, -1);
}

} // namespace
