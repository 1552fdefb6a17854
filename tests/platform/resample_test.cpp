#include "platform/resample.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A picture of blue, green, red bytes, scaled to w x h.
std::vector<uint32_t> Scale(int width, int height, const std::vector<uint8_t>& bgr, int w, int h)
{
    platform::ResampleSource src{width, height, 3, [&](int y, std::vector<uint8_t>&) {
                                     return bgr.data() + size_t(y) * size_t(width) * 3;
                                 }};
    std::vector<uint32_t> out(size_t(w) * size_t(h), 0xdeadbeef);
    platform::Resample(src, w, h, [&](int y) { return out.data() + size_t(y) * size_t(w); });
    return out;
}

} // namespace

// Rounding must not tint: a flat colour stays exactly that colour at every
// size, shrinking or growing, and shrinking averages every pixel.
TEST(Resample, FlatColoursStayExactAndShrinkingAverages)
{
    const int sizes[][4] = {
        {7, 5, 3, 2}, {3, 2, 11, 9}, {100, 1, 33, 1}, {1, 1, 5, 4}, {6, 4, 6, 4}};
    for (const auto& s : sizes) {
        std::vector<uint8_t> flat;
        for (int i = 0; i < s[0] * s[1]; ++i)
            flat.insert(flat.end(), {0x30, 0x80, 0xf0});
        for (uint32_t p : Scale(s[0], s[1], flat, s[2], s[3]))
            ASSERT_EQ(p, 0xf08030u) << s[0] << "x" << s[1] << " to " << s[2] << "x" << s[3];
    }
    const std::vector<uint8_t> blackWhite = {0, 0, 0, 255, 255, 255};
    EXPECT_EQ(Scale(2, 1, blackWhite, 1, 1), std::vector<uint32_t>{0x808080u});
}

// Several threads give the pixels of one, in the order asked for, for
// colour and grey rows, shrinking and growing.
TEST(Resample, ThreadsGiveThePixelsOfOne)
{
    struct Case {
        int width, height, pixelBytes, w, h;
    } cases[] = {{900, 700, 3, 1920, 1080}, {1999, 1001, 3, 640, 479}, {1001, 997, 1, 333, 1200}};
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(size_t(c.width) * c.height * c.pixelBytes);
        uint32_t state = 12345;
        for (uint8_t& b : pixels)
            b = uint8_t((state = state * 1103515245u + 12345u) >> 24);
        const size_t rowBytes = size_t(c.width) * c.pixelBytes;
        platform::ResampleSource src{
            c.width, c.height, c.pixelBytes, [&](int y, std::vector<uint8_t>& scratch) {
                // Unpacked per call, as a palette source does.
                scratch.assign(pixels.begin() + y * rowBytes, pixels.begin() + (y + 1) * rowBytes);
                return scratch.data();
            }};
        std::vector<std::vector<uint32_t>> results;
        for (int threads : {1, 3, 8}) {
            platform::SetResampleThreadsOverride(threads);
            std::vector<uint32_t> out(size_t(c.w) * c.h, 0xdeadbeef);
            int next = 0;
            platform::Resample(src, c.w, c.h, [&](int y) {
                EXPECT_EQ(y, next++);
                return out.data() + size_t(y) * size_t(c.w);
            });
            results.push_back(std::move(out));
        }
        platform::SetResampleThreadsOverride(0);
        EXPECT_TRUE(results[1] == results[0]) << c.width << "x" << c.height;
        EXPECT_TRUE(results[2] == results[0]) << c.width << "x" << c.height;
    }
}
