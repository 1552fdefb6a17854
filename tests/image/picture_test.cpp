// The newer formats against their own reference decoders: fixtures are
// made by each format's encoder at test time, decoded by its reference
// decoder to PNG, and compared pixel for pixel with our BMP.

#include "fixtures.h"
#include "image/bmp.h"
#include "image/picture.h"
#include "list/imageprobe.h"
#include "testenv.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

using testenv::TempDir;

struct Rgba {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB
};

// A picture with smooth and sharp parts and, with alpha, every level of
// transparency.
std::string WriteSource(const std::string& path, int w, int h, bool alpha, bool grey = false)
{
    std::vector<uint16_t> samples;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint16_t r = uint16_t(x * 255 / (w - 1)), g = uint16_t(y * 255 / (h - 1));
            const uint16_t b = uint16_t(((x / 4 + y / 4) % 2) ? 200 : 30);
            if (grey) {
                samples.push_back(uint16_t((r + g + b) / 3));
            } else {
                samples.insert(samples.end(), {r, g, b});
            }
            if (alpha)
                samples.push_back(uint16_t((x * 7 + y * 13) % 256));
        }
    fixtures::PngOptions o;
    o.colorType = grey ? (alpha ? 4 : 0) : (alpha ? 6 : 2);
    const fixtures::Bytes png = fixtures::MakePng(w, h, samples, o);
    testenv::WriteFile(path, std::string(png.begin(), png.end()));
    return path;
}

bool Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::optional<Rgba> ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return std::nullopt;
    image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB in little-endian memory
    Rgba out;
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels.resize(size_t(out.width) * out.height);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr))
        return std::nullopt;
    return out;
}

uint8_t Over(uint32_t c, uint32_t a, uint32_t bg)
{
    const uint32_t t = c * a + bg * (255 - a) + 128;
    return uint8_t((t + (t >> 8)) >> 8);
}

// The reference picture as it looks on the background.
std::vector<uint32_t> Composed(const Rgba& ref, uint32_t bg)
{
    std::vector<uint32_t> out;
    for (uint32_t p : ref.pixels) {
        const uint32_t a = p >> 24;
        out.push_back(0xff000000u | uint32_t(Over(p >> 16 & 0xff, a, bg >> 16 & 0xff)) << 16 |
                      uint32_t(Over(p >> 8 & 0xff, a, bg >> 8 & 0xff)) << 8 |
                      Over(p & 0xff, a, bg & 0xff));
    }
    return out;
}

// Where two pictures first differ, or "" when they are the same.
std::string Difference(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& ref,
                       int width)
{
    if (ours.size() != ref.size())
        return "sizes " + std::to_string(ours.size()) + " and " + std::to_string(ref.size());
    for (size_t i = 0; i < ours.size(); ++i)
        if ((ours[i] & 0xffffff) != (ref[i] & 0xffffff)) {
            char text[96];
            std::snprintf(text, sizeof text, "(%zu, %zu): ours %06x, reference %06x", i % width,
                          i / width, ours[i] & 0xffffff, ref[i] & 0xffffff);
            return text;
        }
    return "";
}

std::string Svg(int w, int h, bool transparent, const std::string& size = "")
{
    const std::string dims =
        size.empty() ? "width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\""
                     : size;
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + dims +
           " viewBox=\"0 0 40 30\">\n"
           "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#c02020\"/>"
           "<stop offset=\"1\" stop-color=\"#2040e0\"/></linearGradient></defs>\n" +
           (transparent ? "" : "<rect width=\"40\" height=\"30\" fill=\"#f0e060\"/>\n") +
           "<circle cx=\"20\" cy=\"15\" r=\"11\" fill=\"url(#g)\" fill-opacity=\"0.6\"/>\n"
           "<path d=\"M2 28 L20 3 L38 28 Z\" fill=\"none\" stroke=\"#103010\" "
           "stroke-width=\"1.3\"/>\n"
           "</svg>\n";
}

std::string Hex(uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xffffff);
    return text;
}

struct Case {
    const char* name;
    int type;
    bool alpha;
    // {src} the source PNG, {out} the encoded file
    const char* encode;
    // {in} the encoded file, {ref} the reference PNG
    const char* decode;
};

const Case kCases[] = {
    {"webp-lossy", kImageWebp, false, "cwebp -quiet -q 75 {src} -o {out}",
     "dwebp -quiet {in} -o {ref}"},
    {"webp-lossless", kImageWebp, false, "cwebp -quiet -lossless {src} -o {out}",
     "dwebp -quiet {in} -o {ref}"},
    {"webp-alpha", kImageWebp, true, "cwebp -quiet -q 80 -exact {src} -o {out}",
     "dwebp -quiet {in} -o {ref}"},
    {"avif", kImageAvif, false, "avifenc -s 10 {src} {out}", "avifdec {in} {ref}"},
    {"avif-444", kImageAvif, false, "avifenc -s 10 -y 444 {src} {out}", "avifdec {in} {ref}"},
    {"avif-alpha", kImageAvif, true, "avifenc -s 10 {src} {out}", "avifdec {in} {ref}"},
    {"jxl-lossy", kImageJxl, false, "cjxl -d 1.5 {src} {out}", "djxl {in} {ref}"},
    {"jxl-lossless", kImageJxl, false, "cjxl -d 0 {src} {out}", "djxl {in} {ref}"},
    {"jxl-alpha", kImageJxl, true, "cjxl -d 1 {src} {out}", "djxl {in} {ref}"},
    {"heic", kImageHeif, false, "heif-enc -q 60 {src} -o {out}", "heif-convert {in} {ref}"},
    {"heic-alpha", kImageHeif, true, "heif-enc -q 60 {src} -o {out}", "heif-convert {in} {ref}"},
};

std::string Fill(std::string text, const std::string& key, const std::string& value)
{
    for (size_t at; (at = text.find(key)) != std::string::npos;)
        text.replace(at, key.size(), value);
    return text;
}

class PictureFormats : public ::testing::Test {
protected:
    void TearDown() override { SetImagePixelLimit(uint64_t(1) << 28); }

    // The encoded fixture of a case. The encoders and the reference decoders
    // pick their formats by the files' names; ours never looks at them.
    std::string Encode(const Case& c, int w = 45, int h = 31)
    {
        const std::string src =
            WriteSource(m_Dir.file(std::string(c.name) + ".png"), w, h, c.alpha);
        const std::string out = m_Dir.file(std::string(c.name) + Extension(c.type));
        const std::string cmd = Fill(Fill(c.encode, "{src}", src), "{out}", out);
        EXPECT_TRUE(Shell(cmd)) << cmd;
        return out;
    }

    static const char* Extension(int type)
    {
        return type == kImageWebp   ? ".webp"
               : type == kImageAvif ? ".avif"
               : type == kImageJxl  ? ".jxl"
                                    : ".heic";
    }

    std::optional<Rgba> Reference(const Case& c, const std::string& in)
    {
        const std::string ref = in + ".ref.png";
        const std::string cmd = Fill(Fill(c.decode, "{in}", in), "{ref}", ref);
        EXPECT_TRUE(Shell(cmd)) << cmd;
        return ReadPng(ref);
    }

    TempDir m_Dir;
};

TEST_F(PictureFormats, ConvertLikeTheirReferenceDecoders)
{
    const uint32_t bg = 0xc81e46;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = Encode(c);
        const std::optional<Rgba> ref = Reference(c, file);
        ASSERT_TRUE(ref);
        PictureOptions o;
        o.background = bg;
        const std::string bmp = m_Dir.file(std::string(c.name) + ".bmp");
        ASSERT_EQ(ConvertPictureToBmp(file, bmp, c.type, o), 1);
        const std::optional<BmpPixels> ours = ReadBmpFile(bmp);
        ASSERT_TRUE(ours);
        ASSERT_EQ(ours->width, ref->width);
        ASSERT_EQ(ours->height, ref->height);
        EXPECT_EQ(Difference(ours->argb, Composed(*ref, bg), ref->width), "");
        // The list learns the same size from the header alone.
        const ImageFacts facts = ProbeImageFile(file);
        EXPECT_EQ(facts.imageType, kImageTypeWebp + (c.type - kImageWebp));
        EXPECT_EQ(facts.width, ref->width);
        EXPECT_EQ(facts.height, ref->height);
        EXPECT_EQ(facts.bitsPerPixel, 24);
        EXPECT_EQ(facts.size, 3 * ref->width * ref->height);
    }
}

} // namespace
