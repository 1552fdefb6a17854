#include "prefs/thumbnail.h"

#include "image/bmp.h"
#include "image/imagelib.h"
#include "image/jpeg.h"
#include "image/picture.h"
#include "list/imageprobe.h"
#include "platform/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPalette>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of our own in the temporary folder (mkdtemp: created
// exclusively, mode 0700) and a file name inside it that nobody else can
// have taken or linked. The conversion then creates the file fresh; ext4
// would flush a truncated existing file on close, and removing it would
// wait for that.
struct TempFile {
    std::string folder;
    std::string path;

    bool Create()
    {
        folder = QFile::encodeName(QDir::tempPath()).toStdString() + "/cwpXXXXXX";
        if (!::mkdtemp(folder.data())) {
            folder.clear();
            return false;
        }
        path = folder + "/cwp.bmp";
        return true;
    }
    // Removes the file (and whatever a failed write left beside it) on
    // every way out.
    ~TempFile()
    {
        if (folder.empty())
            return;
        if (DIR* d = ::opendir(folder.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    ::unlinkat(::dirfd(d), e->d_name, 0);
            ::closedir(d);
        }
        ::rmdir(folder.c_str());
    }
};

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// True when the file starts like a BMP whose picture is within the pixel
// limit and whose size could belong to it. A file of some other kind, or a
// huge one, is refused before it is read into memory.
bool PlausibleBmp(const std::string& path)
{
    const int fd = platform::OpenRegularFile(path);
    if (fd < 0)
        return false;
    uint8_t h[26] = {};
    struct stat st {};
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                      ::read(fd, h, sizeof h) == ssize_t(sizeof h);
    ::close(fd);
    if (!read || h[0] != 'B' || h[1] != 'M')
        return false;
    uint64_t w = 0, hgt = 0;
    if (Le32(h + 14) == 12) {
        w = uint64_t(h[18] | h[19] << 8);
        hgt = uint64_t(h[20] | h[21] << 8);
    } else {
        w = Le32(h + 18);
        const int32_t sh = int32_t(Le32(h + 22));
        hgt = uint64_t(sh < 0 ? -int64_t(sh) : int64_t(sh));
    }
    if (w == 0 || hgt == 0 || w > GetImagePixelLimit() || hgt > GetImagePixelLimit() ||
        w * hgt > GetImagePixelLimit())
        return false;
    // 32 bits per pixel is the most a row can take; headers and colour table
    // fit in the slack.
    return uint64_t(st.st_size) <= 65536 + (w * 4 + 4) * hgt;
}

enum class Sampled { Done, Damaged, NotHandled };

// Reads only the rows and columns a `fitted` thumbnail needs from an
// uncompressed 8, 24 or 32-bit BMP, the kinds the conversions write: a
// camera picture then costs a few hundred rows instead of the whole file.
// Other kinds are left to the full reader.
Sampled SampleBmp(const std::string& path, QSize frame, Thumbnail* t)
{
    const int fd = platform::OpenRegularFile(path);
    if (fd < 0)
        return Sampled::NotHandled;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    uint8_t h[54] = {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || ::pread(fd, h, sizeof h, 0) != ssize_t(sizeof h))
        return Sampled::NotHandled;
    const uint32_t infoSize = Le32(h + 14);
    const int32_t width = int32_t(Le32(h + 18));
    const int32_t height = int32_t(Le32(h + 22));
    const unsigned planes = h[26] | h[27] << 8;
    const unsigned bpp = h[28] | h[29] << 8;
    const uint32_t compression = Le32(h + 30);
    const uint32_t offBits = Le32(h + 10);
    uint32_t colors = Le32(h + 46);
    if (h[0] != 'B' || h[1] != 'M' || infoSize < 40 || planes != 1 || compression != 0 ||
        (bpp != 8 && bpp != 24 && bpp != 32) || width <= 0 || height == 0 || height == INT32_MIN)
        return Sampled::NotHandled;
    const uint64_t w = uint64_t(width), hgt = uint64_t(height < 0 ? -int64_t(height) : height);
    if (w * hgt > GetImagePixelLimit())
        return Sampled::Damaged;
    const uint64_t rowBytes = (w * bpp + 31) / 32 * 4;
    if (uint64_t(st.st_size) < uint64_t(offBits) + rowBytes * hgt)
        return Sampled::Damaged;
    uint32_t palette[256] = {};
    if (bpp == 8) {
        if (colors == 0 || colors > 256)
            colors = 256;
        uint8_t raw[1024] = {};
        const ssize_t got = ::pread(fd, raw, colors * 4, off_t(14 + infoSize));
        if (got < 0)
            return Sampled::Damaged;
        for (uint32_t i = 0; i < colors && (i + 1) * 4 <= uint32_t(got); ++i)
            palette[i] = 0xff000000u | uint32_t(raw[i * 4 + 2]) << 16 |
                         uint32_t(raw[i * 4 + 1]) << 8 | raw[i * 4];
    }
    const QSize fitted = FitThumbnail(int(w), int(hgt), QRect(QPoint(0, 0), frame)).size();
    if (fitted.isEmpty())
        return Sampled::Damaged;
    QImage image(fitted, QImage::Format_RGB32);
    if (image.isNull())
        return Sampled::Damaged;
    std::vector<uint8_t> row(rowBytes);
    std::vector<uint32_t> columns(size_t(fitted.width()));
    for (int x = 0; x < fitted.width(); ++x)
        columns[size_t(x)] = uint32_t(uint64_t(x) * w / uint64_t(fitted.width()));
    const unsigned step = bpp / 8;
    for (int y = 0; y < fitted.height(); ++y) {
        const uint64_t sy = uint64_t(y) * hgt / uint64_t(fitted.height());
        const uint64_t stored = height > 0 ? hgt - 1 - sy : sy;
        if (::pread(fd, row.data(), rowBytes, off_t(offBits + stored * rowBytes)) !=
            ssize_t(rowBytes))
            return Sampled::Damaged;
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < fitted.width(); ++x) {
            const uint8_t* px = row.data() + size_t(columns[size_t(x)]) * step;
            out[x] = bpp == 8 ? (palette[*px] | 0xff000000u)
                              : 0xff000000u | uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
        }
    }
    t->width = int(w);
    t->height = int(hgt);
    t->image = std::move(image);
    t->loaded = true;
    return Sampled::Done;
}

} // namespace

QRect FitThumbnail(int wi, int hi, const QRect& r)
{
    const int wf = r.width(), hf = r.height();
    if (wi <= 0 || hi <= 0)
        return {r.topLeft(), QSize(0, 0)};
    if (wi <= wf && hi <= hf)
        return {r.topLeft(), QSize(wi, hi)};
    const int64_t h = int64_t(wf) * hi / wi;
    if (h <= hf)
        return {r.topLeft(), QSize(wf, int(h))};
    const int64_t w = int64_t(hf) * wi / hi;
    return {r.topLeft(), QSize(int(w), hf)};
}

// The message of a failed conversion, in the words the wallpaper change
// uses.
static QString ConversionError(int imageType)
{
    switch (imageType) {
    case kImageTypeJpeg:
        return QCoreApplication::translate("CThumbnail", "Unable to convert JPEG image");
    case kImageTypeGif:
        return QCoreApplication::translate("CThumbnail", "Unable to convert GIF image");
    case kImageTypePng:
        return QCoreApplication::translate("CThumbnail", "Unable to convert PNG image");
    case kImageTypeWebp:
        return QCoreApplication::translate("CThumbnail", "Unable to convert WebP image");
    case kImageTypeSvg:
        return QCoreApplication::translate("CThumbnail", "Unable to convert SVG image");
    case kImageTypeAvif:
        return QCoreApplication::translate("CThumbnail", "Unable to convert AVIF image");
    case kImageTypeJxl:
        return QCoreApplication::translate("CThumbnail", "Unable to convert JPEG XL image");
    default:
        return QCoreApplication::translate("CThumbnail", "Unable to convert HEIF image");
    }
}

ThumbnailLoad LoadThumbnail(const std::string& path, int imageType, int jpegMode, QSize frame,
                            uint32_t background)
{
    ThumbnailLoad result;
    TempFile temp;
    std::string bmpPath = path;
    const int pictureType = PictureLibraryType(imageType);
    if (imageType == kImageTypeJpeg || imageType == kImageTypeGif || imageType == kImageTypePng ||
        pictureType >= 0) {
        bool converted = false;
        if (temp.Create()) {
            if (imageType == kImageTypeJpeg) {
                converted = ConvertJpegToBmp(path, temp.path, jpegMode) == 1;
            } else if (pictureType >= 0) {
                PictureOptions options;
                options.background = background;
                converted = ConvertPictureToBmp(path, temp.path, pictureType, options) == 1;
            } else {
                converted = ConvertImageToBmp(path, temp.path,
                                              imageType == kImageTypeGif ? kImageGif : kImagePng,
                                              background) == 1;
            }
        }
        if (!converted) {
            result.conversionError = ConversionError(imageType);
            return result;
        }
        bmpPath = temp.path;
    }
    switch (SampleBmp(bmpPath, frame, &result.thumbnail)) {
    case Sampled::Done:
        return result;
    case Sampled::Damaged:
        result.thumbnail = {};
        return result;
    case Sampled::NotHandled:
        break;
    }
    if (!PlausibleBmp(bmpPath))
        return result;
    std::optional<BmpPixels> pixels = ReadBmpFile(bmpPath);
    if (!pixels || pixels->width <= 0 || pixels->height <= 0)
        return result;
    Thumbnail& t = result.thumbnail;
    t.width = pixels->width;
    t.height = pixels->height;
    // The picture is only ever shown at the frame's size: keep that, not
    // the whole picture.
    const QImage whole(reinterpret_cast<const uchar*>(pixels->argb.data()), t.width, t.height,
                       qsizetype(t.width) * 4, QImage::Format_RGB32);
    const QSize fitted = FitThumbnail(t.width, t.height, QRect(QPoint(0, 0), frame)).size();
    if (fitted == whole.size())
        t.image = whole.copy();
    else
        t.image = whole.scaled(fitted, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    t.loaded = !t.image.isNull();
    return result;
}

void DrawSunkenBorder(QPainter& p, const QRect& d, const QPalette& palette)
{
    const int l = d.left(), t = d.top(), r = d.left() + d.width(), b = d.top() + d.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 0));
    p.drawRect(QRect(l - 1, t - 1, d.width() + 1, d.height() + 1));
    p.setPen(QPen(palette.color(QPalette::Dark), 0));
    for (int k = 2; k <= 3; ++k) {
        p.drawLine(l - k, b + k - 1, l - k, t - k);
        p.drawLine(l - k, t - k, r + k - 2, t - k);
    }
    p.setPen(QPen(palette.color(QPalette::Light), 0));
    for (int k = 2; k <= 3; ++k) {
        p.drawLine(r + k - 1, t - k, r + k - 1, b + k - 1);
        p.drawLine(r + k - 1, b + k - 1, l - k, b + k - 1);
    }
    p.restore();
}

void DrawThumbnailUnavailable(QPainter& p, const QRect& r, const QPalette& palette)
{
    DrawSunkenBorder(p, r, palette);
    const QRect inner = r.adjusted(10, 10, -10, -10);
    p.save();
    p.fillRect(inner, Qt::white);
    QPen pen(QColor(255, 0, 0), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner);
    p.drawLine(inner.topLeft(), inner.bottomRight());
    p.drawLine(inner.topRight(), inner.bottomLeft());
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    p.setFont(font);
    p.drawText(inner, Qt::AlignCenter,
               QCoreApplication::translate("CThumbnail", "Thumbnail\nunavailable"));
    p.restore();
}
