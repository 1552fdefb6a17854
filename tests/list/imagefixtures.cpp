#include "imagefixtures.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>

#include <vector>

namespace fixtures {

namespace {

void PutLe(std::string& s, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

} // namespace

std::string BmpHeaderOfSize(uint32_t infoSize, int32_t width, int32_t height, uint16_t bitsPerPixel,
                            uint32_t fileSize, uint32_t compression)
{
    std::string s(14 + infoSize, '\0');
    s[0] = 'B';
    s[1] = 'M';
    PutLe(s, 2, fileSize, 4);
    PutLe(s, 10, 14 + infoSize, 4);
    PutLe(s, 14, infoSize, 4);
    if (infoSize == 12) {
        PutLe(s, 18, static_cast<uint32_t>(width), 2);
        PutLe(s, 20, static_cast<uint32_t>(height), 2);
        PutLe(s, 22, 1, 2);
        PutLe(s, 24, bitsPerPixel, 2);
        return s;
    }
    PutLe(s, 18, static_cast<uint32_t>(width), 4);
    PutLe(s, 22, static_cast<uint32_t>(height), 4);
    PutLe(s, 26, 1, 2);
    PutLe(s, 28, bitsPerPixel, 2);
    if (infoSize >= 20)
        PutLe(s, 30, compression, 4);
    return s;
}

std::string BmpHeader(int32_t width, int32_t height, uint16_t bitsPerPixel, uint32_t fileSize)
{
    std::string s(54, '\0');
    s[0] = 'B';
    s[1] = 'M';
    PutLe(s, 2, fileSize, 4);
    PutLe(s, 10, 54, 4);
    PutLe(s, 14, 40, 4);
    PutLe(s, 18, static_cast<uint32_t>(width), 4);
    PutLe(s, 22, static_cast<uint32_t>(height), 4);
    PutLe(s, 26, 1, 2);
    PutLe(s, 28, bitsPerPixel, 2);
    return s;
}

std::string Gif1x1()
{
    static const unsigned char bytes[] = {'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01,
                                          0x00, 0x80, 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00,
                                          0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                          0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string PalettePng(int width, int height, int bitDepth)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 2);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width), 0);
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string Jpeg(int width, int height, bool grayscale)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = grayscale ? 1 : 3;
    cinfo.in_color_space = grayscale ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width * cinfo.input_components), 128);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string JpegClaiming(uint16_t width, uint16_t height, bool grayscale)
{
    std::string s = Jpeg(8, 8, grayscale);
    size_t sof = s.find("\xff\xc0");
    if (sof == std::string::npos || sof + 9 > s.size())
        return {};
    s[sof + 5] = static_cast<char>(height >> 8);
    s[sof + 6] = static_cast<char>(height);
    s[sof + 7] = static_cast<char>(width >> 8);
    s[sof + 8] = static_cast<char>(width);
    return s;
}

} // namespace fixtures
