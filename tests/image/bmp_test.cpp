#include "fixtures.h"
#include "testenv.h"

#include "image/bmp.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using namespace fixtures;

namespace {

// Every case draws the same 3 x 2 picture: top row red, green, blue; bottom
// row white, black, gray.
const std::vector<uint32_t> kExpected = {0xffff0000, 0xff00ff00, 0xff0000ff,
                                         0xffffffff, 0xff000000, 0xff808080};
const std::vector<uint32_t> kPalette = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff, 0x000000, 0x808080};

struct Case {
    const char* name;
    BmpFields fields;
    std::vector<uint32_t> want = kExpected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Five bits of 16 (and six of 32) scale to 131 (and 129), not 128.
const std::vector<uint32_t> k555 = {0xffff0000, 0xff00ff00, 0xff0000ff,
                                    0xffffffff, 0xff000000, 0xff838383};
const std::vector<uint32_t> k565 = {0xffff0000, 0xff00ff00, 0xff0000ff,
                                    0xffffffff, 0xff000000, 0xff838183};

Bytes Le16s(std::initializer_list<uint16_t> v)
{
    Bytes b;
    for (uint16_t x : v)
        b.push_back(uint8_t(x)), b.push_back(uint8_t(x >> 8));
    return b;
}

Bytes Le32s(std::initializer_list<uint32_t> v)
{
    Bytes b;
    for (uint32_t x : v)
        for (int i = 0; i < 4; ++i)
            b.push_back(uint8_t(x >> (8 * i)));
    return b;
}

BmpFields Fields(int headerSize, int bpp, uint32_t compression, Bytes pixels,
                 std::vector<uint32_t> palette = {}, std::vector<uint32_t> masks = {})
{
    BmpFields s;
    s.headerSize = headerSize, s.width = 3, s.height = 2, s.bpp = bpp;
    s.compression = compression, s.pixels = std::move(pixels);
    s.palette = std::move(palette), s.masks = std::move(masks);
    return s;
}

std::vector<Case> Cases()
{
    std::vector<Case> c;
    // Rows bottom-up; each row padded to 4 bytes.
    c.push_back({"Bpp1",
                 Fields(40, 1, 0, {0xa0, 0, 0, 0, 0x40, 0, 0, 0}, {0x000000, 0xffffff}),
                 {0xff000000, 0xffffffff, 0xff000000, 0xffffffff, 0xff000000, 0xffffffff}});
    c.push_back({"Bpp4", Fields(40, 4, 0, {0x34, 0x50, 0, 0, 0x01, 0x20, 0, 0}, kPalette)});
    c.push_back({"Bpp8", Fields(40, 8, 0, {3, 4, 5, 0, 0, 1, 2, 0}, kPalette)});
    c.push_back(
        {"Bpp24", Fields(40, 24, 0, {0xff, 0xff, 0xff, 0, 0,    0, 0x80, 0x80, 0x80, 0, 0, 0,
                                     0,    0,    0xff, 0, 0xff, 0, 0xff, 0,    0,    0, 0, 0})});
    c.push_back({"Bpp16Default555",
                 Fields(40, 16, 0, Le16s({0x7fff, 0, 0x4210, 0, 0x7c00, 0x03e0, 0x001f, 0})),
                 k555});
    c.push_back({"Bpp16BitFields565",
                 Fields(40, 16, 3, Le16s({0xffff, 0, 0x8410, 0, 0xf800, 0x07e0, 0x001f, 0}), {},
                        {0xf800, 0x07e0, 0x001f}),
                 k565});
    c.push_back(
        {"Bpp32", Fields(40, 32, 0, Le32s({0xffffff, 0, 0x808080, 0xff0000, 0xff00, 0xff}))});
    c.push_back({"Bpp32BitFields",
                 Fields(40, 32, 3, Le32s({0xffffff00, 0, 0x80808000, 0xff000000, 0xff0000, 0xff00}),
                        {}, {0xff000000, 0xff0000, 0xff00})});
    c.push_back(
        {"V4Header", Fields(108, 32, 3, Le32s({0xffffff, 0, 0x808080, 0xff, 0xff00, 0xff0000}), {},
                            {0xff, 0xff00, 0xff0000})});
    c.push_back({"V5Header",
                 Fields(124, 16, 3, Le16s({0xffff, 0, 0x8410, 0, 0xf800, 0x07e0, 0x001f, 0}), {},
                        {0xf800, 0x07e0, 0x001f}),
                 k565});
    c.push_back({"Os2Core", Fields(12, 8, 0, {3, 4, 5, 0, 0, 1, 2, 0}, kPalette)});
    c.push_back({"Os2v2Short", Fields(16, 8, 0, {3, 4, 5, 0, 0, 1, 2, 0}, kPalette)});
    c.push_back({"Os2v2", Fields(64, 4, 0, {0x34, 0x50, 0, 0, 0x01, 0x20, 0, 0}, kPalette)});
    // RLE8: runs of one, end of line, an absolute run of 3 (padded to even),
    // end of bitmap.
    c.push_back(
        {"Rle8", Fields(40, 8, 1, {1, 3, 1, 4, 1, 5, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1}, kPalette)});
    // RLE4: alternating nibbles 3,4,3 then 5; absolute 0,1,2; end of bitmap.
    c.push_back(
        {"Rle4", Fields(40, 4, 2, {2, 0x34, 1, 0x55, 0, 0, 0, 3, 0x01, 0x20, 0, 1}, kPalette)});
    // A top-down picture lists the top row first.
    Case top{"TopDown", Fields(40, 8, 0, {0, 1, 2, 0, 3, 4, 5, 0}, kPalette)};
    top.fields.height = -2;
    c.push_back(top);
    return c;
}

class BmpRead : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(BmpRead, DecodesToTopDownArgb)
{
    Case c = GetParam();
    Bytes file = MakeBmp(c.fields);
    std::string error;
    auto px = ReadBmpMemory(file.data(), file.size(), &error);
    ASSERT_TRUE(px) << error;
    EXPECT_EQ(px->width, 3);
    EXPECT_EQ(px->height, 2);
    EXPECT_EQ(px->argb, c.want);
}

// The desktop lays palette pictures out from their indices: looked up in
// the table, they must be the colours the decoder gives; deeper pictures
// have no indices.
TEST_P(BmpRead, PalettePicturesReadAsTheirIndices)
{
    Case c = GetParam();
    Bytes file = MakeBmp(c.fields);
    testenv::TempDir dir;
    testenv::WriteFile(dir.file("a.bmp"), std::string(file.begin(), file.end()));
    std::string error;
    auto px = ReadBmpIndexedFile(dir.file("a.bmp"), &error);
    if (c.fields.bpp > 8) {
        EXPECT_FALSE(px);
        EXPECT_FALSE(error.empty());
        return;
    }
    ASSERT_TRUE(px) << error;
    EXPECT_EQ(px->width, 3);
    EXPECT_EQ(px->height, 2);
    std::vector<uint32_t> colours;
    for (uint8_t i : px->index)
        colours.push_back(i < px->palette.size() ? px->palette[i] : 0xff000000u);
    EXPECT_EQ(colours, c.want);
}

INSTANTIATE_TEST_SUITE_P(Formats, BmpRead, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BmpReadRle, DeltaSkipsKeepIndexZeroAndAMissingEndIsTolerated)
{
    // Delta of (2, 1) from the start: only the top right pixel is drawn.
    BmpFields s = Fields(40, 8, 1, {0, 2, 2, 1, 1, 3}, kPalette);
    Bytes file = MakeBmp(s);
    auto px = ReadBmpMemory(file.data(), file.size());
    ASSERT_TRUE(px);
    EXPECT_EQ(px->argb, (std::vector<uint32_t>{0xffff0000, 0xffff0000, 0xffffffff, 0xffff0000,
                                               0xffff0000, 0xffff0000}));
}

TEST(BmpReadFailure, DamagedOrUnsupportedFilesFail)
{
    Bytes good = MakeBmp(Fields(40, 24, 0, Bytes(24, 0x11)));
    ASSERT_TRUE(ReadBmpMemory(good.data(), good.size()));
    std::vector<std::pair<const char*, Bytes>> bad;
    bad.push_back({"last row missing", Bytes(good.begin(), good.end() - 12)});
    bad.push_back({"header cut", Bytes(good.begin(), good.begin() + 30)});
    bad.push_back({"not BM", Bytes(good.size(), 0x42)});
    Bytes depth = good;
    depth[28] = 7;
    bad.push_back({"depth 7", depth});
    Bytes rle24 = good;
    rle24[30] = 1;
    bad.push_back({"RLE8 at 24 bpp", rle24});
    Bytes png = good;
    png[30] = 5;
    bad.push_back({"embedded PNG", png});
    Bytes header = good;
    header[14] = 20;
    bad.push_back({"header size 20", header});
    Bytes zeroWidth = good;
    zeroWidth[18] = 0;
    bad.push_back({"zero width", zeroWidth});
    Bytes offset = good;
    offset[10] = 0xff, offset[11] = 0xff;
    bad.push_back({"pixel offset past the end", offset});
    for (const auto& [what, bytes] : bad) {
        std::string error;
        EXPECT_FALSE(ReadBmpMemory(bytes.data(), bytes.size(), &error)) << what;
        EXPECT_FALSE(error.empty()) << what;
    }
    EXPECT_FALSE(ReadBmpMemory(nullptr, 0));
    EXPECT_FALSE(ReadBmpFile("/nonexistent/x.bmp"));
}

TEST(BmpReadFailure, HugeDeclaredSizeIsRefusedBeforeAllocating)
{
    BmpFields s = Fields(40, 8, 1, {0, 1}, kPalette);
    s.width = 0x7fffffff, s.height = 0x7fffffff;
    Bytes file = MakeBmp(s);
    std::string error;
    EXPECT_FALSE(ReadBmpMemory(file.data(), file.size(), &error));
    EXPECT_NE(error.find("limit"), std::string::npos) << error;
}

TEST(BmpReadFile, ReadsFromDisk)
{
    testenv::TempDir dir;
    Bytes file = MakeBmp(Fields(40, 8, 0, {3, 4, 5, 0, 0, 1, 2, 0}, kPalette));
    testenv::WriteFile(dir.file("a.bmp"), std::string(file.begin(), file.end()));
    auto px = ReadBmpFile(dir.file("a.bmp"));
    ASSERT_TRUE(px);
    EXPECT_EQ(px->argb, kExpected);
    EXPECT_FALSE(ReadBmpFile(dir.path()));
}

namespace {

// The largest resident size of a child that reads the file once: the
// reader's peak, without what earlier tests left in this process.
long PeakKbReading(const std::string& path, bool* decoded)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        long result[2] = {ReadBmpFile(path) ? 1 : 0, -1};
        if (FILE* f = std::fopen("/proc/self/status", "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::strncmp(line, "VmHWM:", 6) == 0)
                    result[1] = std::atol(line + 6);
            std::fclose(f);
        }
        (void)!write(fds[1], result, sizeof result);
        _exit(0);
    }
    close(fds[1]);
    long result[2] = {0, -1};
    const bool got = read(fds[0], result, sizeof result) == ssize_t(sizeof result);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    *decoded = result[0] == 1;
    return got ? result[1] : -1;
}

} // namespace

// The reader takes what the headers say it needs, never the whole file:
// padding after the rows is not read, a picture over the pixel limit is
// refused from its headers, and rows the file lacks make it fail. The big
// files are sparse, so they cost no disk.
TEST(BmpReadFile, MemoryFollowsThePictureNotTheFile)
{
    testenv::TempDir dir;
    struct Case {
        const char* name;
        int32_t width, height;
        uint64_t fileSize;
        bool decodes;
    } cases[] = {
        {"padded 1x1", 1, 1, uint64_t(3) << 30, true},
        {"20000 x 20000", 20000, 20000, 54 + uint64_t(60000) * 20000, false},
        {"rows cut off", 6000, 4000, 54 + uint64_t(18000) * 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFields f = Fields(40, 24, 0, Bytes(4, 0x40));
        f.width = c.width, f.height = c.height;
        Bytes head = MakeBmp(f);
        const std::string path = dir.file("big.bmp");
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, head.data(), head.size()), ssize_t(head.size()));
        ASSERT_EQ(ftruncate(fd, off_t(c.fileSize)), 0);
        close(fd);

        bool decoded = false;
        const long peakKb = PeakKbReading(path, &decoded);
        EXPECT_EQ(decoded, c.decodes);
        ASSERT_GT(peakKb, 0);
        EXPECT_LT(peakKb, 100 * 1024);
        unlink(path.c_str());
    }
}
