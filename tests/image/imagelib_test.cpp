#include "fixtures.h"
#include "testenv.h"

#include "image/bmp.h"
#include "image/imagelib.h"

#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace fixtures;

namespace {

CImageObject LoadGif(const Bytes& bytes)
{
    CImageObject image;
    EXPECT_NE(image.LoadFromMemory(bytes.data(), bytes.size(), kImageGif), 0);
    return image;
}

CImageObject LoadPng(const Bytes& bytes)
{
    CImageObject image;
    EXPECT_NE(image.LoadFromMemory(bytes.data(), bytes.size(), kImagePng), 0);
    return image;
}

// 24 bpp rows are blue, green, red.
uint32_t Pixel24(const CImageObject& image, int x, int y)
{
    const uint8_t* p = image.Row(y) + 3 * x;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

const std::vector<uint32_t> kFour = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff};

} // namespace

TEST(GifLoad, UsesLocalTableOverGlobalAndKeepsLastImageAtItsOwnSize)
{
    GifImage first{0, 0, 4, 3, false, {}, std::vector<uint8_t>(12, 1)};
    GifImage second{1, 1, 2, 2, false, {0x111111, 0x222222}, {0, 1, 1, 0}};
    CImageObject image = LoadGif(MakeGif(4, 3, kFour, {first, second}));
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(image.Depth(), 8);
    EXPECT_EQ(image.Palette(), (std::vector<uint32_t>{0x111111, 0x222222}));
    EXPECT_EQ(image.Row(0)[1], 1);
    EXPECT_EQ(image.Row(1)[1], 0);

    CImageObject global = LoadGif(MakeGif(4, 3, kFour, {first}));
    EXPECT_EQ(global.Width(), 4);
    EXPECT_EQ(global.Palette(), kFour);
}

TEST(GifLoad, TransparentIndexBecomesBlack)
{
    GifImage im{0, 0, 2, 1, false, {}, {2, 3}, 2};
    CImageObject image = LoadGif(MakeGif(2, 1, kFour, {im}));
    EXPECT_EQ(image.Palette(), (std::vector<uint32_t>{0xff0000, 0x00ff00, 0, 0xffffff}));
    // The extension belongs to its own image only.
    GifImage next{0, 0, 2, 1, false, {}, {2, 3}};
    CImageObject later = LoadGif(MakeGif(2, 1, kFour, {im, next}));
    EXPECT_EQ(later.Palette(), kFour);
}

TEST(GifLoad, TransparentIndexTakesTheBackgroundGiven)
{
    GifImage im{0, 0, 2, 1, false, {}, {2, 3}, 2};
    const fixtures::Bytes gif = MakeGif(2, 1, kFour, {im});
    CImageObject image;
    image.SetBackground(0x123456);
    ASSERT_TRUE(image.LoadFromMemory(gif.data(), gif.size(), kImageGif));
    EXPECT_EQ(image.Palette(), (std::vector<uint32_t>{0xff0000, 0x00ff00, 0x123456, 0xffffff}));
}

TEST(GifLoad, InterlacedRowsLandInPlace)
{
    GifImage im{0, 0, 1, 10, true, {}, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}};
    CImageObject image = LoadGif(MakeGif(1, 10, kFour, {im}));
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(image.Row(y)[0], y % 4) << "row " << y;
}

TEST(GifLoad, DamagedOrForeignFilesFail)
{
    GifImage im{0, 0, 8, 8, false, {}, std::vector<uint8_t>(64, 3)};
    Bytes good = MakeGif(8, 8, kFour, {im});
    Bytes noTrailer = MakeGif(8, 8, kFour, {im}, false);
    CImageObject image;
    EXPECT_NE(image.LoadFromMemory(noTrailer.data(), noTrailer.size(), kImageGif), 0);

    Bytes cut(good.begin(), good.begin() + long(good.size()) - 6);
    EXPECT_EQ(image.LoadFromMemory(cut.data(), cut.size(), kImageGif), 0);
    EXPECT_EQ(image.Width(), 0);
    Bytes noTable = MakeGif(8, 8, {}, {im});
    EXPECT_EQ(image.LoadFromMemory(noTable.data(), noTable.size(), kImageGif), 0);
    Bytes png = MakePng(1, 1, {0, 0, 0}, {});
    EXPECT_EQ(image.LoadFromMemory(png.data(), png.size(), kImageGif), 0);
    EXPECT_EQ(image.LoadFromMemory(good.data(), good.size(), kImagePng), 0);
    EXPECT_EQ(image.LoadFromMemory(good.data(), good.size(), kImageBmp), 0);
    EXPECT_EQ(image.Load("/nonexistent/x.gif", kImageGif), 0);
}

TEST(PngLoad, ColourBecomes24BitWith16BitSamplesCut)
{
    Bytes rgb8 = MakePng(2, 1, {255, 0, 0, 1, 2, 3}, {});
    CImageObject a = LoadPng(rgb8);
    EXPECT_EQ(a.Depth(), 24);
    EXPECT_EQ(Pixel24(a, 0, 0), 0xff0000u);
    EXPECT_EQ(Pixel24(a, 1, 0), 0x010203u);

    PngOptions o16;
    o16.bitDepth = 16;
    CImageObject b = LoadPng(MakePng(1, 1, {0x12ff, 0x3400, 0xfe01}, o16));
    EXPECT_EQ(b.Depth(), 24);
    EXPECT_EQ(Pixel24(b, 0, 0), 0x1234feu);
}

TEST(PngLoad, AlphaIsCompositedOverTheBackgroundColour)
{
    PngOptions o;
    o.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    CImageObject image =
        LoadPng(MakePng(3, 1, {200, 10, 0, 0, 200, 10, 0, 255, 255, 255, 255, 128}, o));
    EXPECT_EQ(image.Depth(), 24);
    EXPECT_EQ(Pixel24(image, 0, 0), 0x1f7fffu);
    EXPECT_EQ(Pixel24(image, 1, 0), 0xc80a00u);
    // Linear mixing at gamma 1.0: (255*128 + c*127) / 255.
    EXPECT_EQ(Pixel24(image, 2, 0), 0x8fbfffu);

    PngOptions t;
    t.transparentGray = 7; // an RGB tRNS colour of 7, 7, 7
    CImageObject keyed = LoadPng(MakePng(2, 1, {7, 7, 7, 8, 7, 7}, t));
    EXPECT_EQ(Pixel24(keyed, 0, 0), 0x1f7fffu);
    EXPECT_EQ(Pixel24(keyed, 1, 0), 0x080707u);
}

// The entry's colour instead of the default, in every kind of
// transparency; a file that states its gamma (sRGB) is composed as stored,
// as the other formats and the desktops' own viewers compose it.
TEST(PngLoad, TransparencyTakesTheBackgroundGiven)
{
    const uint32_t bg = 0x102040;
    const auto load = [&](const fixtures::Bytes& png) {
        CImageObject image;
        image.SetBackground(bg);
        EXPECT_TRUE(image.LoadFromMemory(png.data(), png.size(), kImagePng));
        return image;
    };
    for (const bool srgb : {false, true}) {
        SCOPED_TRACE(srgb);
        PngOptions o;
        o.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        o.srgb = srgb;
        CImageObject rgba =
            load(MakePng(3, 1, {200, 10, 0, 0, 200, 10, 0, 255, 255, 255, 255, 128}, o));
        EXPECT_EQ(Pixel24(rgba, 0, 0), bg);
        EXPECT_EQ(Pixel24(rgba, 1, 0), 0xc80a00u);
        // (255*128 + c*127) / 255 for each of 0x10, 0x20, 0x40.
        EXPECT_EQ(Pixel24(rgba, 2, 0), 0x8890a0u);

        PngOptions g;
        g.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        g.srgb = srgb;
        CImageObject grey = load(MakePng(2, 1, {90, 0, 255, 128}, g));
        EXPECT_EQ(grey.Depth(), 24);
        EXPECT_EQ(Pixel24(grey, 0, 0), bg);
        EXPECT_EQ(Pixel24(grey, 1, 0), 0x8890a0u);
    }
    PngOptions p;
    p.colorType = PNG_COLOR_TYPE_PALETTE;
    p.palette = {0xffffff, 0xff0000};
    p.paletteAlpha = {128, 0};
    CImageObject palette = load(MakePng(2, 1, {0, 1}, p));
    EXPECT_EQ(palette.Palette(), (std::vector<uint32_t>{0x8890a0, bg}));
}

TEST(PngLoad, PaletteImagesKeepDepthAndPalette)
{
    PngOptions o;
    o.colorType = PNG_COLOR_TYPE_PALETTE;
    o.bitDepth = 4;
    o.palette = {0x000000, 0x102030, 0xffffff};
    CImageObject image = LoadPng(MakePng(3, 2, {0, 1, 2, 2, 1, 0}, o));
    EXPECT_EQ(image.Depth(), 4);
    EXPECT_EQ(image.Stride(), 2u);
    EXPECT_EQ(image.Palette(), o.palette);
    EXPECT_EQ(image.Row(0)[0], 0x01);
    EXPECT_EQ(image.Row(0)[1] & 0xf0, 0x20);
    EXPECT_EQ(image.Row(1)[0], 0x21);

    o.bitDepth = 8;
    o.paletteAlpha = {0, 255, 128};
    CImageObject alpha = LoadPng(MakePng(3, 1, {0, 1, 2}, o));
    EXPECT_EQ(alpha.Depth(), 8);
    EXPECT_EQ(alpha.Palette(), (std::vector<uint32_t>{0x1f7fff, 0x102030, 0x8fbfff}));
    EXPECT_EQ(alpha.Row(0)[2], 2);
}

TEST(PngLoad, GrayBecomes8BitWithRampOr24BitWhenTransparent)
{
    PngOptions o;
    o.colorType = PNG_COLOR_TYPE_GRAY;
    o.bitDepth = 2;
    CImageObject two = LoadPng(MakePng(4, 1, {0, 1, 2, 3}, o));
    EXPECT_EQ(two.Depth(), 8);
    ASSERT_EQ(two.Palette().size(), 256u);
    EXPECT_EQ(two.Palette()[0x80], 0x808080u);
    EXPECT_EQ(std::vector<uint8_t>(two.Row(0), two.Row(0) + 4),
              (std::vector<uint8_t>{0, 0x55, 0xaa, 0xff}));

    o.bitDepth = 16;
    CImageObject sixteen = LoadPng(MakePng(1, 1, {0xab12}, o));
    EXPECT_EQ(sixteen.Depth(), 8);
    EXPECT_EQ(sixteen.Row(0)[0], 0xab);

    PngOptions ga;
    ga.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    CImageObject alpha = LoadPng(MakePng(2, 1, {100, 0, 100, 255}, ga));
    EXPECT_EQ(alpha.Depth(), 24);
    EXPECT_EQ(Pixel24(alpha, 0, 0), 0x1f7fffu);
    EXPECT_EQ(Pixel24(alpha, 1, 0), 0x646464u);
}

TEST(PngLoad, InterlacedEqualsPlain)
{
    std::vector<uint16_t> samples;
    for (int i = 0; i < 9 * 7 * 3; ++i)
        samples.push_back(uint16_t(i * 37 % 256));
    PngOptions plain, adam7;
    adam7.interlaced = true;
    CImageObject a = LoadPng(MakePng(9, 7, samples, plain));
    CImageObject b = LoadPng(MakePng(9, 7, samples, adam7));
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(0, memcmp(a.Row(y), b.Row(y), a.Stride())) << "row " << y;
}

TEST(PngLoad, DamagedFilesFail)
{
    std::vector<uint16_t> samples(32 * 32 * 3, 77);
    Bytes good = MakePng(32, 32, samples, {});
    CImageObject image;
    for (size_t cut : {size_t(4), size_t(30), good.size() / 2}) {
        Bytes part(good.begin(), good.begin() + long(cut));
        EXPECT_EQ(image.LoadFromMemory(part.data(), part.size(), kImagePng), 0) << cut;
    }
    Bytes badCrc = good;
    badCrc[8 + 8 + 13] ^= 1; // the CRC of IHDR
    EXPECT_EQ(image.LoadFromMemory(badCrc.data(), badCrc.size(), kImagePng), 0);
    EXPECT_EQ(image.LoadFromMemory(nullptr, 0, kImagePng), 0);
}

TEST(ImageSave, WritesBottomUpPaddedRowsAndTheColourTable)
{
    testenv::TempDir dir;
    PngOptions o;
    o.colorType = PNG_COLOR_TYPE_PALETTE;
    o.bitDepth = 4;
    o.palette = {0x000000, 0x102030, 0xffffff};
    CImageObject image = LoadPng(MakePng(3, 2, {0, 1, 2, 2, 1, 0}, o));
    ASSERT_NE(image.Save(dir.file("p.bmp"), kImageBmp), 0);
    std::string f = testenv::ReadFile(dir.file("p.bmp"));
    ASSERT_EQ(f.size(), 54u + 3 * 4 + 2 * 4);
    EXPECT_EQ(Le32(f, 2), f.size());
    EXPECT_EQ(Le32(f, 10), 54u + 12);
    EXPECT_EQ(Le32(f, 14), 40u);
    EXPECT_EQ(Le16(f, 28), 4);
    EXPECT_EQ(Le32(f, 46), 3u);
    EXPECT_EQ(f.substr(54 + 4, 4), std::string("\x30\x20\x10\x00", 4));
    EXPECT_EQ(f.substr(66), std::string("\x21\x00\x00\x00\x01\x20\x00\x00", 8));

    CImageObject rgb = LoadPng(MakePng(3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {}));
    ASSERT_NE(rgb.Save(dir.file("c.bmp"), kImageBmp), 0);
    auto back = ReadBmpFile(dir.file("c.bmp"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->argb, (std::vector<uint32_t>{0xff010203, 0xff040506, 0xff070809}));
    EXPECT_EQ(rgb.Save(dir.file("c.png"), kImagePng), 0);
    EXPECT_EQ(CImageObject().Save(dir.file("empty.bmp"), kImageBmp), 0);
    EXPECT_EQ(rgb.Save(dir.file("missing/c.bmp"), kImageBmp), 0);
}

TEST(ImageSave, TwoBitPicturesAreWrittenAtFourBitsSoTheyCanBeShown)
{
    PngOptions o;
    o.colorType = PNG_COLOR_TYPE_PALETTE;
    o.bitDepth = 2;
    o.palette = {0x000000, 0xff0000, 0x00ff00, 0x0000ff};
    CImageObject image = LoadPng(MakePng(5, 1, {0, 1, 2, 3, 1}, o));
    ASSERT_EQ(image.Depth(), 2);
    testenv::TempDir dir;
    ASSERT_NE(image.Save(dir.file("two.bmp"), kImageBmp), 0);
    std::string error;
    auto pixels = ReadBmpFile(dir.file("two.bmp"), &error);
    ASSERT_TRUE(pixels.has_value()) << error;
    ASSERT_EQ(pixels->width, 5);
    const uint32_t want[5] = {0xff000000, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffff0000};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(pixels->argb[size_t(x)], want[x]) << x;
}

TEST(ImageSave, ReplacesASymbolicLinkInsteadOfWritingThroughIt)
{
    testenv::TempDir dir;
    testenv::WriteFile(dir.file("victim"), "keep me");
    ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("out.bmp").c_str()), 0);
    CImageObject rgb = LoadPng(MakePng(1, 1, {1, 2, 3}, {}));
    ASSERT_NE(rgb.Save(dir.file("out.bmp"), kImageBmp), 0);
    EXPECT_EQ(testenv::ReadFile(dir.file("victim")), "keep me");
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("out.bmp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 58);
}

// A picture over the limit is refused before its pixels are allocated.
TEST(PixelLimit, EveryDecoderRefusesPicturesOverIt)
{
    struct Restore {
        uint64_t saved = GetImagePixelLimit();
        ~Restore() { SetImagePixelLimit(saved); }
    } restore;
    EXPECT_EQ(GetImagePixelLimit(), uint64_t(1) << 28);
    GifImage im{0, 0, 10, 10, false, {}, std::vector<uint8_t>(100, 1)};
    Bytes gif = MakeGif(10, 10, kFour, {im});
    Bytes png = MakePng(10, 10, std::vector<uint16_t>(300, 9), {});
    BmpFields fields;
    fields.width = 10, fields.height = 10, fields.pixels.assign(10 * 32, 0);
    Bytes bmp = MakeBmp(fields);

    for (uint64_t limit : {uint64_t(100), uint64_t(99)}) {
        SetImagePixelLimit(limit);
        bool allowed = limit >= 100;
        CImageObject image;
        EXPECT_EQ(image.LoadFromMemory(gif.data(), gif.size(), kImageGif) != 0, allowed);
        EXPECT_EQ(image.LoadFromMemory(png.data(), png.size(), kImagePng) != 0, allowed);
        EXPECT_EQ(ReadBmpMemory(bmp.data(), bmp.size()).has_value(), allowed);
    }
}
