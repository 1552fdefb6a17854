// The peak resident memory of one picture operation, for the bound the
// README gives: bench_peakmem read|convert|apply FILE. "read" decodes a BMP
// as the X11 desktop does, "convert" turns a JPEG, GIF, PNG, WebP, SVG,
// AVIF, JPEG XL or HEIF (.webp .svg .avif .jxl .heic) into the
// temporary wallpaper BMP, "apply" makes FILE the wallpaper through the
// active desktop (TAVREL32_DESKTOP). A JPEG is converted in JPEGMODE (0 full
// colour, 1 grayscale, 2 236 colours; 0 unless given). Prints the peak
// before and after, in KB.

#include "engine/applier.h"
#include "engine/prepare.h"
#include "image/bmp.h"
#include "image/jpeg.h"
#include "image/picture.h"
#include "list/wallpaperentry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

long PeakKb()
{
    long kb = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                kb = std::atol(line + 6);
        std::fclose(f);
    }
    return kb;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s read|convert|apply FILE [JPEGMODE]\n", argv[0]);
        return 2;
    }
    const std::string what = argv[1], path = argv[2];
    const int jpegMode = argc == 4 ? std::atoi(argv[3]) : 0;
    SetJpegQuantize(jpegMode);
    // The probe decodes a GIF or PNG whole: for "convert" the type comes from
    // the name, so only the conversion is measured.
    const std::string ext = path.size() > 4 ? path.substr(path.size() - 4) : "";
    const std::string ext5 = path.size() > 5 ? path.substr(path.size() - 5) : "";
    const int type = ext == ".jpg" ? 2 : ext == ".gif" ? 3 : ext == ".png" ? 4 : 0;
    const int picture = ext5 == ".webp"   ? kImageWebp
                        : ext == ".svg"   ? kImageSvg
                        : ext5 == ".avif" ? kImageAvif
                        : ext == ".jxl"   ? kImageJxl
                        : ext5 == ".heic" ? kImageHeif
                                          : -1;
    const CWallpaperEntry entry = what == "apply" ? CWallpaperEntry(path) : CWallpaperEntry();
    const long before = PeakKb();
    bool ok = false;
    if (what == "read") {
        ok = ReadBmpFile(path).has_value();
    } else if (what == "convert") {
        const std::string out = "/tmp/peakmem-" + std::to_string(getpid()) + ".bmp";
        if (picture >= 0) {
            // A drawing is stretched to a 1920 x 1080 screen.
            PictureOptions options;
            options.screenWidth = 1920;
            options.screenHeight = 1080;
            options.fillScreen = true;
            ok = ConvertPictureToBmp(path, out, picture, options) == 1;
        } else {
            ok = type == 2 ? ConvertJpegToBmp(path, out, jpegMode) == 1
                           : ConvertImageToBmp(path, out, type == 3 ? 2 : 4) == 1;
        }
        unlink(out.c_str());
    } else if (what == "apply") {
        ok = ApplyEntry(entry, 0, 0, 0).changed;
    }
    const long after = PeakKb();
    std::printf("%s %s: %s, peak %ld KB before, %ld KB after, %ld KB for the picture\n",
                what.c_str(), path.c_str(), ok ? "done" : "failed", before, after, after - before);
    return ok ? 0 : 1;
}
