// PNG decoding with libpng. libpng reports errors by calling an error
// function that must not return; it jumps back to the setjmp point in
// DecodePng, which therefore keeps every object with a destructor outside
// its own frame.

#include "image/imageio.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

constexpr png_uint_32 kLargestSide = 0x7fffffff;
// Ancillary chunks (text, ICC profiles) are read into memory by libpng; a
// larger one is treated as damage rather than allocated.
constexpr png_alloc_size_t kLargestChunk = 8u << 20;

void ReadFromSource(png_structp png, png_bytep buffer, size_t n)
{
    auto* source = static_cast<imageio::ByteSource*>(png_get_io_ptr(png));
    if (source->Read(buffer, n) != n)
        png_error(png, "unexpected end of file");
}

[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

struct Decoder {
    CImageObject* image = nullptr;
    imageio::ByteSource* source = nullptr;
};

// Sets up the transformations of the header's format; returns the output
// depth, or 0 when the picture may not be decoded.
int ChooseTransformations(png_structp png, png_infop info, uint32_t rgb)
{
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    png_color_16 background{};
    background.red = png_uint_16((rgb >> 16) & 0xff);
    background.green = png_uint_16((rgb >> 8) & 0xff);
    background.blue = png_uint_16(rgb & 0xff);

    if (bitDepth == 16)
        png_set_strip_16(png);

    int depth;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        depth = bitDepth;
    } else if ((colorType & PNG_COLOR_MASK_COLOR) == 0 && (colorType & PNG_COLOR_MASK_ALPHA) == 0 &&
               !hasTrns) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        depth = 8;
    } else {
        // Colour, or gray that is composited over a background that is not
        // gray: both end as blue, green, red.
        if ((colorType & PNG_COLOR_MASK_COLOR) == 0)
            png_set_gray_to_rgb(png);
        if (bitDepth < 8)
            png_set_expand(png);
        if (hasTrns)
            png_set_tRNS_to_alpha(png);
        depth = 24;
    }
    if (colorType != PNG_COLOR_TYPE_PALETTE && depth == 24) {
        // A file that states its gamma (gAMA, or sRGB as most editors write
        // it) would be composed in linear light, which leaves half-transparent
        // parts far lighter than every other format and viewer shows them:
        // the samples are composed as stored, as a palette's are.
        png_set_gamma(png, PNG_GAMMA_LINEAR, PNG_GAMMA_LINEAR);
        png_set_background(png, &background, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
        png_set_bgr(png);
    }
    return depth;
}

// Palette entries with an alpha value from tRNS are composited here, as
// libpng would composite them when expanding; the image keeps its indices.
void CompositePalette(png_structp png, png_infop info, uint32_t rgb, std::vector<uint32_t>& palette)
{
    png_colorp entries = nullptr;
    int count = 0;
    palette.clear();
    if (png_get_PLTE(png, info, &entries, &count) != PNG_INFO_PLTE)
        return;
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
    const png_byte bg[3] = {png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)};
    for (int i = 0; i < count && i < 256; ++i) {
        png_byte c[3] = {entries[i].red, entries[i].green, entries[i].blue};
        if (alpha && i < alphaCount) {
            png_byte a = alpha[i];
            for (int k = 0; k < 3; ++k) {
                png_byte out;
                png_composite(out, c[k], a, bg[k]);
                c[k] = out;
            }
        }
        palette.push_back(uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]);
    }
}

int DecodePng(Decoder& d, png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return 0;

    png_set_read_fn(png, d.source, ReadFromSource);
    png_set_user_limits(png, kLargestSide, kLargestSide);
    png_set_chunk_malloc_max(png, kLargestChunk);
    png_read_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!imageio::PixelsAllowed(width, height))
        return 0;
    const uint32_t background = ImageLoaderAccess::Background(*d.image, kImageDefaultBackground);
    const int depth = ChooseTransformations(png, info, background);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    if (!ImageLoaderAccess::Allocate(*d.image, int(width), int(height), depth))
        return 0;
    if (png_get_rowbytes(png, info) != d.image->Stride())
        return 0;
    if (depth <= 8) {
        std::vector<uint32_t>& palette = ImageLoaderAccess::Palette(*d.image);
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
            CompositePalette(png, info, background, palette);
            if (palette.empty())
                return 0;
        } else {
            for (uint32_t i = 0; i < 256; ++i)
                palette.push_back(i << 16 | i << 8 | i);
        }
    }
    // Row by row into the image, so no table of row pointers is needed;
    // libpng merges each interlace pass into the rows already there.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, ImageLoaderAccess::MutableRow(*d.image, int(y)), nullptr);
    // The chunks after the pixels (text, time) change nothing here; a file
    // cut short after its last row still gives the whole picture.
    return 1;
}

} // namespace

int ImageLoaderAccess::LoadPng(CImageObject& image, imageio::ByteSource& source)
{
    png_byte signature[8];
    if (source.Read(signature, sizeof signature) != sizeof signature ||
        png_sig_cmp(signature, 0, sizeof signature) != 0)
        return 0;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 0;
    }
    png_set_sig_bytes(png, sizeof signature);

    Decoder d;
    d.image = &image;
    d.source = &source;
    int ok = DecodePng(d, png, info);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}
