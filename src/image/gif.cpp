// GIF decoding with giflib, one record at a time, so that only the image
// being kept is ever held in memory.

#include "image/imageio.h"

#include <gif_lib.h>

#include <vector>

namespace {

int ReadFromSource(GifFileType* gif, GifByteType* buffer, int n)
{
    auto* source = static_cast<imageio::ByteSource*>(gif->UserData);
    return n > 0 ? static_cast<int>(source->Read(buffer, size_t(n))) : 0;
}

struct GifCloser {
    GifFileType* gif;
    ~GifCloser()
    {
        if (gif)
            DGifCloseFile(gif, nullptr);
    }
};

// Reads the rows of the image just described into `image`. Interlaced
// images arrive in four passes over every 8th, 8th, 4th and 2nd row.
bool ReadImageRows(GifFileType* gif, CImageObject& image)
{
    const int width = gif->Image.Width;
    const int height = gif->Image.Height;
    if (!ImageLoaderAccess::Allocate(image, width, height, 8))
        return false;
    if (gif->Image.Interlace) {
        static const int start[4] = {0, 4, 2, 1};
        static const int step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < height; y += step[pass])
                if (DGifGetLine(gif, ImageLoaderAccess::MutableRow(image, y), width) != GIF_OK)
                    return false;
    } else {
        for (int y = 0; y < height; ++y)
            if (DGifGetLine(gif, ImageLoaderAccess::MutableRow(image, y), width) != GIF_OK)
                return false;
    }
    return true;
}

void TakeColourTable(const ColorMapObject* map, int transparent, uint32_t background,
                     std::vector<uint32_t>& palette)
{
    palette.clear();
    for (int i = 0; i < map->ColorCount && i < 256; ++i) {
        const GifColorType& c = map->Colors[i];
        palette.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
    }
    if (transparent >= 0 && transparent < int(palette.size()))
        palette[size_t(transparent)] = background;
}

} // namespace

int ImageLoaderAccess::LoadGif(CImageObject& image, imageio::ByteSource& source)
{
    int error = 0;
    GifCloser closer{DGifOpen(&source, ReadFromSource, &error)};
    GifFileType* gif = closer.gif;
    if (!gif)
        return 0;

    bool haveImage = false;
    // A graphic control extension applies to the image that follows it.
    int pendingTransparent = -1;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) != GIF_OK) {
            // Many files end without their trailer byte; a complete image
            // before that is still good.
            return haveImage ? 1 : 0;
        }
        if (record == TERMINATE_RECORD_TYPE)
            break;
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK)
                return 0;
            const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
            haveImage = false;
            if (!map || !ReadImageRows(gif, image))
                return 0;
            TakeColourTable(map, pendingTransparent, Background(image, 0), Palette(image));
            pendingTransparent = -1;
            haveImage = true;
        } else if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return haveImage ? 1 : 0;
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    pendingTransparent = gcb.TransparentColor;
            }
            while (block) {
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return haveImage ? 1 : 0;
            }
        }
    }
    return haveImage ? 1 : 0;
}
