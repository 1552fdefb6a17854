// JPEG through libjpeg. libjpeg reports errors by calling error_exit, which
// must not return: ours jumps back to a setjmp point. The functions that set
// one (ReadHeader, Decode) hold no object with a destructor, so the jump
// skips nothing that needs cleaning up.

#include "image/jpeg.h"

#include "image/imageio.h"
#include "image/jpegsource.h"
#include "image/quantize.h"
#include "platform/regularfile.h"
#include "platform/split.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

using namespace jpegio;

uint32_t Read16(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
}

uint32_t Read32(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? Read16(p, true) << 16 | Read16(p + 2, true)
                     : Read16(p + 2, false) << 16 | Read16(p, false);
}

// The start of each APP1 segment is kept for the orientation tag. Cameras
// put the first directory right after the TIFF header, so its few entries
// lie in the first few hundred bytes; the rest of a block of up to 64 KB
// (thumbnails, maker notes) is skipped by seeking, which keeps the probe of
// a camera photo as cheap as of any other JPEG.
constexpr unsigned kExifKept = 1024;

void KeepExif(j_decompress_ptr cinfo)
{
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, kExifKept);
}

int OrientationOf(const jpeg_decompress_struct& cinfo)
{
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1)
            if (int o = ExifOrientation(m->data, m->data_length); o != 1)
                return o;
    return 1;
}

bool SwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// Where the pixel at (x, y) of the upright picture lies in the stored one,
// whose size is w x h.
void StoredPosition(int orientation, size_t x, size_t y, size_t w, size_t h, size_t& sx, size_t& sy)
{
    switch (orientation) {
    case 2:
        sx = w - 1 - x, sy = y;
        break;
    case 3:
        sx = w - 1 - x, sy = h - 1 - y;
        break;
    case 4:
        sx = x, sy = h - 1 - y;
        break;
    case 5:
        sx = y, sy = x;
        break;
    case 6:
        sx = y, sy = h - 1 - x;
        break;
    case 7:
        sx = w - 1 - y, sy = h - 1 - x;
        break;
    case 8:
        sx = w - 1 - y, sy = x;
        break;
    default:
        sx = x, sy = y;
        break;
    }
}

struct Job {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    FILE* file = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The whole BMP file; malloc'd, so its pixel bytes are not zeroed first.
    uint8_t* bmp = nullptr;
    size_t bmpSize = 0;
    // The rows as stored, top first, when the picture must be turned; malloc'd.
    uint8_t* stored = nullptr;
    // The colour counts of a picture for our quantizer; malloc'd.
    uint16_t* cells = nullptr;
    int fd = -1;
    // Whether the BMP must reach fd whatever way it was decoded; otherwise
    // only what the strips write as they finish goes there, and `written`
    // says whether the whole file did.
    bool writeAll = true;
    bool written = false;
    bool quiet = false;

    ~Job() { std::free(cells); }
};

[[gnu::format(printf, 2, 3)]] void Say(const Job& job, const char* format, ...)
{
    if (job.quiet)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void StartJob(Job& job, bool quiet)
{
    job.cinfo.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = JumpBack;
    job.quiet = quiet;
    if (quiet) {
        job.err.pub.output_message = SayNothing;
        job.err.pub.emit_message = SayNothingAtLevel;
    }
    jpeg_create_decompress(&job.cinfo);
}

bool ReadHeader(Job& job, JpegHeaderInfo& info)
{
    if (setjmp(job.err.jump))
        return false;
    AttachSource(&job.cinfo, job.file, job.data, job.size, 4096);
    KeepExif(&job.cinfo);
    jpeg_read_header(&job.cinfo, TRUE);
    info.orientation = OrientationOf(job.cinfo);
    info.width = int(job.cinfo.image_width);
    info.height = int(job.cinfo.image_height);
    if (SwapsSides(info.orientation))
        std::swap(info.width, info.height);
    info.grayscale = job.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    return true;
}

std::optional<JpegHeaderInfo> Probe(FILE* file, const uint8_t* data, size_t size)
{
    Job job;
    job.file = file;
    job.data = data;
    job.size = size;
    // The probe runs on every file added to a list, most of them no JPEG:
    // libjpeg's complaints about them would only be noise.
    StartJob(job, true);
    JpegHeaderInfo info;
    bool ok = ReadHeader(job, info);
    jpeg_destroy_decompress(&job.cinfo);
    if (!ok)
        return std::nullopt;
    return info;
}

bool WriteAllAt(int fd, const uint8_t* p, size_t n, off_t at)
{
    while (n > 0) {
        ssize_t done = ::pwrite(fd, p, n, at);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        p += done;
        n -= size_t(done);
        at += done;
    }
    return true;
}

void PutPalette(const jpeg_decompress_struct& cinfo, uint8_t* out)
{
    std::memset(out, 0, 4 * 256);
    if (cinfo.quantize_colors) {
        const bool gray = cinfo.out_color_components == 1;
        for (int i = 0; i < cinfo.actual_number_of_colors && i < 256; ++i) {
            uint8_t* q = out + 4 * i;
            q[2] = cinfo.colormap[0][i];
            q[1] = gray ? q[2] : cinfo.colormap[1][i];
            q[0] = gray ? q[2] : cinfo.colormap[2][i];
        }
    } else {
        for (int i = 0; i < 256; ++i)
            out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = uint8_t(i);
    }
}

// True unless the data ends right after the headers, with nothing of the
// picture itself (or only an end marker): libjpeg would paint such a file
// gray and call it a success, and a gray screen is no wallpaper.
bool HasScanData(j_decompress_ptr cinfo, FILE* file)
{
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0) {
        if (!file)
            return false;
        const int c = std::fgetc(file);
        if (c == EOF)
            return false;
        std::ungetc(c, file);
        return true;
    }
    const JOCTET* p = src->next_input_byte;
    const bool onlyEnd = src->bytes_in_buffer == 2 && p[0] == 0xFF && p[1] == JPEG_EOI;
    return !onlyEnd || (file && !std::feof(file));
}

// Strip decoding. A baseline JPEG's rows can be decoded by several
// decompressors over the same bytes at once: each skips to its own band of
// rows (jpeg_skip_scanlines still reads the entropy-coded data before it,
// which is the part that stays serial) and decodes only that band, straight
// into its rows of the output. The bytes are those of one decoder; a strip
// that meets anything out of the ordinary (a warning, an error, a size that
// differs) has the whole picture decoded again by one decoder, which then
// says what is wrong exactly as it always has.

// Below this many pixels per strip another thread costs more than it saves.
constexpr size_t kPixelsPerStrip = size_t(1) << 18;

std::atomic<int> g_StripsOverride{0};
thread_local int t_LastStrips = 1;

// Where strips put their finished rows in the file: the BMP in memory with
// its rows bottom-up, and the file it goes to.
struct BandFile {
    int fd;
    const uint8_t* bmp;
    size_t headerBytes;
    size_t rowBytes;
    JDIMENSION height;
};

// Rows [first, end) (counted from the top) are one range of a bottom-up file.
bool WriteBand(const BandFile& f, JDIMENSION first, JDIMENSION end)
{
    const size_t from = f.headerBytes + size_t(f.height - end) * f.rowBytes;
    return WriteAllAt(f.fd, f.bmp + from, size_t(end - first) * f.rowBytes, off_t(from));
}

struct Strip {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    const uint8_t* data; // the file in memory; null to read fd
    size_t size;
    int fd; // the file, read at each strip's own offset
    J_COLOR_SPACE space;
    JDIMENSION width, height;
    int components;
    JDIMENSION first, end; // rows [first, end) of the output
    uint8_t* top;          // output row y is at top + y * stride
    ptrdiff_t stride;
    uint16_t* counts; // the colours of the strip's rows are added here; may be null
    // Written there on the strip's thread once its rows decoded cleanly.
    const BandFile* file;
    bool ok;
};

// Strips are silent, but count their warnings: the one decoder that redoes
// a damaged picture prints them.
void CountWarning(j_common_ptr cinfo, int level)
{
    if (level < 0)
        ++cinfo->err->num_warnings;
}

bool DecodeStripRows(Strip& s)
{
    if (setjmp(s.err.jump))
        return false;
    jpeg_decompress_struct& cinfo = s.cinfo;
    if (s.fd >= 0)
        AttachFdSource(&cinfo, s.fd, 1 << 16);
    else
        AttachSource(&cinfo, nullptr, s.data, s.size, 0);
    jpeg_set_marker_processor(&cinfo, JPEG_COM, DiscardComment);
    jpeg_read_header(&cinfo, TRUE);
    // Whatever the header said, the caller's decoder has already said.
    const long headerWarnings = cinfo.err->num_warnings;
    cinfo.out_color_space = s.space;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != s.width || cinfo.output_height != s.height ||
        cinfo.output_components != s.components)
        return false;
    if (s.first > 0 && jpeg_skip_scanlines(&cinfo, s.first) != s.first)
        return false;
    constexpr JDIMENSION kBatch = 16;
    JSAMPROW rows[kBatch];
    while (cinfo.output_scanline < s.end) {
        const JDIMENSION first = cinfo.output_scanline;
        const JDIMENSION count = std::min(kBatch, s.end - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = s.top + ptrdiff_t(first + i) * s.stride;
        const JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, count);
        if (got == 0)
            return false;
        // Counted while the rows are still in cache.
        if (s.counts)
            quantize::AddCounts(rows[0], int(s.width), int(got), size_t(s.stride), s.counts);
    }
    // The last strip reads on to the end of the file, as one decoder does.
    if (s.end == s.height)
        jpeg_finish_decompress(&cinfo);
    if (cinfo.err->num_warnings != headerWarnings)
        return false;
    return !s.file || WriteBand(*s.file, s.first, s.end);
}

void RunStrip(Strip* s)
{
    s->ok = DecodeStripRows(*s);
}

// Decodes the rows of the picture whose header `cinfo` has read (and whose
// output is set up) in `count` strips over data, or over the file fd when
// data is null. False when any strip did not decode cleanly; the rows are
// then partly written. With counts (RGB rows at a positive stride), strip k
// adds the colours of its rows to counts[k], an array of quantize::kCells.
// With file, each strip writes its rows there on its own thread as soon as
// they are decoded; a write that fails fails the strip.
bool DecodeInStrips(const jpeg_decompress_struct& cinfo, const uint8_t* data, size_t size, int fd,
                    int count, uint8_t* top, ptrdiff_t stride, uint16_t* const* counts = nullptr,
                    const BandFile* file = nullptr)
{
    const JDIMENSION height = cinfo.output_height;
    const JDIMENSION unit = JDIMENSION(cinfo.max_v_samp_factor) * DCTSIZE;
    const JDIMENSION units = (height + unit - 1) / unit;
    // A strip runs through the entropy-coded data of every row above its
    // own before it decodes its own rows, so each strip has 0.7 of the rows
    // of the strip above it. When skipping a row costs half of decoding it,
    // as in a photo, the last strip ends about 7 % sooner than with even
    // strips, and as long as skipping costs more than a quarter, never later.
    constexpr double kShare = 0.7;
    // The strips above strip k hold (1 - 0.7^k) / (1 - 0.7^count) of the rows.
    auto boundary = [&](int k) {
        const double above = (1 - std::pow(kShare, k)) / (1 - std::pow(kShare, count));
        return std::min(height, JDIMENSION(std::llround(units * above)) * unit);
    };
    std::vector<Strip> strips(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        Strip& s = strips[size_t(k)];
        s.cinfo.err = jpeg_std_error(&s.err.pub);
        s.err.pub.error_exit = JumpBack;
        s.err.pub.output_message = SayNothing;
        s.err.pub.emit_message = CountWarning;
        jpeg_create_decompress(&s.cinfo);
        s.data = data;
        s.size = size;
        s.fd = data ? -1 : fd;
        s.space = cinfo.out_color_space;
        s.width = cinfo.output_width;
        s.height = height;
        s.components = cinfo.output_components;
        // Whole iMCU rows each, so no strip decodes a row of blocks twice.
        s.first = boundary(k);
        s.end = k + 1 == count ? height : boundary(k + 1);
        s.top = top;
        s.stride = stride;
        s.counts = counts ? counts[k] : nullptr;
        s.file = file;
        s.ok = false;
    }
    platform::Split(count, count, [&](int, int64_t k, int64_t) { RunStrip(&strips[size_t(k)]); });
    bool ok = true;
    for (Strip& s : strips) {
        ok = ok && s.ok;
        jpeg_destroy_decompress(&s.cinfo);
    }
    return ok;
}

// How many strips the picture is decoded in: one for a small picture, a
// progressive one (each strip would decode the whole file) and one that goes
// to libjpeg's quantizer, which needs every row in order. Every strip but
// the first runs through the entropy-coded data above its rows, so strips
// pay only where that is a small part of the work: not where the process
// may use only one or two CPUs (the last strip ends hardly sooner than one
// decoder would, having cost far more), nor for grayscale rows, which skip
// the colour conversion and most of the inverse transforms, so that
// reading the data is most of their cost (measured on 16 CPUs: hardly any
// sooner, for three times the processor time).
int StripCount(const jpeg_decompress_struct& cinfo)
{
    if (cinfo.progressive_mode || cinfo.quantize_colors || cinfo.buffered_image)
        return 1;
    const int asked = g_StripsOverride.load();
    if (asked <= 0 && (platform::AllowedCpus() <= 2 || cinfo.out_color_space == JCS_GRAYSCALE))
        return 1;
    const JDIMENSION unit = JDIMENSION(cinfo.max_v_samp_factor) * DCTSIZE;
    const int units = int((cinfo.output_height + unit - 1) / unit);
    const int count = platform::ThreadsFor(size_t(cinfo.output_width) * cinfo.output_height,
                                           kPixelsPerStrip, asked);
    return std::max(1, std::min(count, units));
}

// A file the strips can read at offsets of their own: a plain file. The
// stream reader takes anything else (a pipe) alone.
int StripFd(const Job& job)
{
    const int fd = fileno(job.file);
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fd : -1;
}

// Decodes RGB rows in strips as DecodeInStrips does, each strip counting
// the colours of its rows; their sum goes to cells (quantize::kCells
// entries) and counted says so. Without memory for the counts (or without
// cells) the strips only decode.
bool DecodeCountingInStrips(const jpeg_decompress_struct& cinfo, const uint8_t* data, size_t size,
                            int fd, int count, uint8_t* top, ptrdiff_t stride, uint16_t* cells,
                            bool& counted)
{
    std::vector<uint16_t*> counts(size_t(count), nullptr);
    counted = cells != nullptr;
    for (uint16_t*& c : counts) {
        if (counted)
            c = static_cast<uint16_t*>(std::calloc(quantize::kCells, sizeof(uint16_t)));
        counted = counted && c;
    }
    const bool ok = DecodeInStrips(cinfo, data, size, fd, count, top, stride,
                                   counted ? counts.data() : nullptr);
    counted = counted && ok;
    if (counted)
        quantize::SumCounts(counts.data(), count, cells);
    for (uint16_t* c : counts)
        std::free(c);
    return ok;
}

// 236 colours for the RGB rows at rgb (row y at rgb + y * stride), the
// indices of row y written over them at rgb + y * outStride. cells: the
// colours as the strips counted them, or null to count them here.
bool QuantizeRows(uint8_t* rgb, JDIMENSION width, JDIMENSION height, size_t stride,
                  size_t outStride, const uint16_t* cells, uint8_t palette[256][3], int& colours)
{
    if (!cells)
        return quantize::QuantizeInPlace(rgb, int(width), int(height), stride, outStride, palette,
                                         &colours);
    try {
        colours = quantize::ChooseColours(cells, 236, palette);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return quantize::MapDithered(rgb, int(width), int(height), stride, palette, colours, rgb,
                                 outStride);
}

// The palette of a BMP (4 bytes an entry, B, G, R, 0), zero entries after
// the colours up to 256.
void PutColours(const uint8_t palette[][3], int colours, uint8_t* out)
{
    std::memset(out, 0, 4 * 256);
    for (int i = 0; i < colours && i < 256; ++i) {
        out[4 * i] = palette[i][2];
        out[4 * i + 1] = palette[i][1];
        out[4 * i + 2] = palette[i][0];
    }
}

// Rows of rowBytes, top first, put bottom-up in place, each row's bytes
// after the first `used` zeroed.
void FlipRows(uint8_t* rows, size_t count, size_t rowBytes, size_t used)
{
    for (size_t y = 0; y < count; ++y)
        std::memset(rows + y * rowBytes + used, 0, rowBytes - used);
    for (size_t y = 0, z = count - 1; count > 0 && y < z; ++y, --z)
        std::swap_ranges(rows + y * rowBytes, rows + (y + 1) * rowBytes, rows + z * rowBytes);
}

// Decodes into job.bmp, a complete BMP file with its rows bottom-up: each
// scanline goes straight to its place in the file, so nothing is copied, and
// the file is then written with one write. A colour picture in mode 2 is
// decoded as RGB into the same allocation, quantized over itself and its
// rows then turned bottom-up, so the picture is held only once.
bool Decode(Job& job, int mode)
{
    if (setjmp(job.err.jump))
        return false;
    jpeg_decompress_struct& cinfo = job.cinfo;
    AttachSource(&cinfo, job.file, job.data, job.size, 1 << 16);
    jpeg_set_marker_processor(&cinfo, JPEG_COM, DiscardComment);
    KeepExif(&cinfo);
    jpeg_read_header(&cinfo, TRUE);
    if (!HasScanData(&cinfo, job.file)) {
        Say(job, "JPEG file holds no picture data\n");
        return false;
    }
    const int orientation = OrientationOf(cinfo);

    // Mode 2 quantizes colour pictures itself, from RGB in R, G, B order
    // (the order its colour weights follow); a grayscale one keeps libjpeg's
    // one-pass quantizer.
    const bool ownQuantizer = mode == 2 && cinfo.out_color_space != JCS_GRAYSCALE;
    if (mode == 1) {
        cinfo.out_color_space = JCS_GRAYSCALE;
    } else if (mode == 2 && !ownQuantizer) {
        cinfo.quantize_colors = TRUE;
        cinfo.dither_mode = JDITHER_FS;
        cinfo.desired_number_of_colors = 236;
    } else if (mode != 2 && cinfo.out_color_space == JCS_RGB) {
        // The same samples in the order a BMP stores them.
        cinfo.out_color_space = JCS_EXT_BGR;
    }
    if (cinfo.out_color_space != JCS_GRAYSCALE && cinfo.out_color_space != JCS_RGB &&
        cinfo.out_color_space != JCS_EXT_BGR) {
        Say(job, "BMP output must be grayscale or RGB\n");
        return false;
    }
    jpeg_calc_output_dimensions(&cinfo);
    const JDIMENSION width = cinfo.output_width;
    const JDIMENSION height = cinfo.output_height;
    if (!imageio::PixelsAllowed(width, height)) {
        Say(job, "JPEG picture of %ux%u pixels is over the pixel limit\n", width, height);
        return false;
    }
    const bool eightBit = mode == 2 || cinfo.out_color_space == JCS_GRAYSCALE;
    // Bytes a pixel in the BMP, and as decoded.
    const size_t components = eightBit ? 1 : 3;
    const size_t pixelBytes = size_t(width) * (ownQuantizer ? 3 : components);
    const bool turned = orientation != 1;
    const JDIMENSION outWidth = SwapsSides(orientation) ? height : width;
    const JDIMENSION outHeight = SwapsSides(orientation) ? width : height;
    const size_t rowBytes = (size_t(outWidth) * components + 3) & ~size_t(3);
    const size_t paletteBytes = eightBit ? 4 * 256 : 0;
    const size_t headerBytes = imageio::kBmpHeadersSize + paletteBytes;
    const size_t batchRows = 16;
    job.bmpSize = headerBytes + rowBytes * outHeight;
    // An upright picture for our quantizer is decoded where the BMP's rows
    // go, at a stride that holds an RGB row and a BMP row; a turned one is
    // quantized as stored, before the BMP is made.
    const size_t rgbStride = std::max(pixelBytes, rowBytes);
    if (turned) {
        job.stored = static_cast<uint8_t*>(std::malloc(pixelBytes * height));
        if (!job.stored) {
            Say(job, "Out of memory for a %ux%u picture\n", width, height);
            return false;
        }
    }
    if (ownQuantizer && !turned)
        job.bmp = static_cast<uint8_t*>(std::malloc(headerBytes + rgbStride * height));
    else if (!ownQuantizer)
        job.bmp = static_cast<uint8_t*>(std::calloc(job.bmpSize, 1));
    if (ownQuantizer)
        job.cells = static_cast<uint16_t*>(std::malloc(quantize::kCells * sizeof(uint16_t)));
    if (!job.bmp && !(ownQuantizer && turned)) {
        Say(job, "Out of memory for a %ux%u picture\n", width, height);
        return false;
    }

    // Row y of the decoded picture, counted from the top.
    uint8_t* const top = turned         ? job.stored
                         : ownQuantizer ? job.bmp + headerBytes
                                        : job.bmp + headerBytes + size_t(height - 1) * rowBytes;
    const ptrdiff_t stride = turned         ? ptrdiff_t(pixelBytes)
                             : ownQuantizer ? ptrdiff_t(rgbStride)
                                            : -ptrdiff_t(rowBytes);
    bool inStrips = false;
    bool counted = false;
    t_LastStrips = 1;
    // An upright picture decoded in strips is in its final bytes as soon as
    // a strip is done: each strip writes its rows to the file at once, one
    // contiguous range of the bottom-up file, while the others still decode.
    const bool bandsToFile = job.fd >= 0 && !turned && !ownQuantizer;
    const BandFile bands{job.fd, job.bmp, headerBytes, rowBytes, height};
    const bool sizesAgree = size_t(cinfo.output_components) * width == pixelBytes;
    if (const int strips = !sizesAgree ? 1 : StripCount(cinfo); strips > 1) {
        const int fd = job.file ? StripFd(job) : -1;
        if ((!job.file || fd >= 0) && ownQuantizer)
            inStrips = DecodeCountingInStrips(cinfo, job.data, job.size, fd, strips, top, stride,
                                              job.cells, counted);
        else if ((!job.file || fd >= 0) && bandsToFile)
            inStrips =
                DecodeInStrips(cinfo, job.data, job.size, fd, strips, top, stride, nullptr, &bands);
        else if (!job.file || fd >= 0)
            inStrips = DecodeInStrips(cinfo, job.data, job.size, fd, strips, top, stride);
        if (inStrips)
            t_LastStrips = strips;
    }

    if (!inStrips)
        jpeg_start_decompress(&cinfo);
    if (!inStrips && size_t(cinfo.output_components) * width != pixelBytes)
        ERREXIT(&cinfo, JERR_CONVERSION_NOTIMPL);
    JSAMPROW rows[batchRows];
    while (!inStrips && cinfo.output_scanline < height) {
        JDIMENSION first = cinfo.output_scanline;
        JDIMENSION count = std::min<JDIMENSION>(batchRows, height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = top + ptrdiff_t(first + i) * stride;
        jpeg_read_scanlines(&cinfo, rows, count);
    }

    // The indices of a stored picture: one byte a pixel, rows of width.
    size_t storedPitch = pixelBytes;
    if (ownQuantizer) {
        // In decode order, before any turning, as libjpeg quantizes.
        uint8_t palette[256][3];
        int colours = 0;
        storedPitch = turned ? size_t(width) : rowBytes;
        if (!QuantizeRows(top, width, height, size_t(stride), storedPitch,
                          counted ? job.cells : nullptr, palette, colours)) {
            Say(job, "Out of memory for a %ux%u picture\n", width, height);
            return false;
        }
        if (turned) {
            // The RGB rows are done with: the BMP takes their place.
            if (void* less = std::realloc(job.stored, storedPitch * height))
                job.stored = static_cast<uint8_t*>(less);
            job.bmp = static_cast<uint8_t*>(std::calloc(job.bmpSize, 1));
            if (!job.bmp) {
                Say(job, "Out of memory for a %ux%u picture\n", width, height);
                return false;
            }
        } else {
            FlipRows(top, height, rowBytes, width);
            if (void* less = std::realloc(job.bmp, job.bmpSize))
                job.bmp = static_cast<uint8_t*>(less);
        }
        PutColours(palette, colours, job.bmp + imageio::kBmpHeadersSize);
    }
    uint8_t* pixels = job.bmp + headerBytes;
    if (turned) {
        for (size_t y = 0; y < outHeight; ++y) {
            uint8_t* out = pixels + (outHeight - 1 - y) * rowBytes;
            for (size_t x = 0; x < outWidth; ++x, out += components) {
                size_t sx, sy;
                StoredPosition(orientation, x, y, width, height, sx, sy);
                std::memcpy(out, job.stored + sy * storedPitch + sx * components, components);
            }
        }
    }
    // calloc left the row padding zero, or FlipRows zeroed it.

    const bool perCm = cinfo.density_unit == 2;
    imageio::PutBmpHeaders(job.bmp, int(outWidth), int(outHeight), eightBit ? 8 : 24,
                           eightBit ? 256 : 0, uint32_t(rowBytes),
                           perCm ? int32_t(cinfo.X_density) * 100 : 0,
                           perCm ? int32_t(cinfo.Y_density) * 100 : 0);
    if (eightBit && !ownQuantizer)
        PutPalette(cinfo, job.bmp + imageio::kBmpHeadersSize);

    // A strip that could not write its rows had the picture decoded again
    // by one decoder, which writes it whole below; the reason is the same.
    if (bandsToFile && inStrips) {
        if (!WriteAllAt(job.fd, job.bmp, headerBytes, 0)) {
            Say(job, "Cannot write the BMP file: %s\n", std::strerror(errno));
            return false;
        }
        job.written = true;
    } else if (job.fd >= 0 && job.writeAll) {
        if (!WriteAllAt(job.fd, job.bmp, job.bmpSize, 0)) {
            Say(job, "Cannot write the BMP file: %s\n", std::strerror(errno));
            return false;
        }
        job.written = true;
    }
    // The strips have read the data; this decoder has only read the header.
    if (inStrips)
        jpeg_abort_decompress(&cinfo);
    else
        jpeg_finish_decompress(&cinfo);
    return true;
}

} // namespace

int ExifOrientation(const uint8_t* data, size_t size)
{
    static const uint8_t kExif[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (!data || size < 6 + 8 || std::memcmp(data, kExif, 6) != 0)
        return 1;
    const uint8_t* tiff = data + 6;
    const size_t n = size - 6;
    bool big;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        big = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        big = false;
    else
        return 1;
    if (Read16(tiff + 2, big) != 42)
        return 1;
    const size_t ifd = Read32(tiff + 4, big);
    if (ifd > n || n - ifd < 2)
        return 1;
    const size_t entries = Read16(tiff + ifd, big);
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = ifd + 2 + 12 * i;
        if (at + 12 > n)
            break;
        const uint8_t* e = tiff + at;
        // Orientation: one SHORT, stored in the entry itself.
        if (Read16(e, big) != 0x0112)
            continue;
        if (Read16(e + 2, big) != 3 || Read32(e + 4, big) < 1)
            return 1;
        const uint32_t value = Read16(e + 8, big);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

std::optional<JpegHeaderInfo> ProbeJpegFile(const std::string& path)
{
    FILE* f = platform::OpenRegularStream(path);
    if (!f)
        return std::nullopt;
    auto info = Probe(f, nullptr, 0);
    std::fclose(f);
    return info;
}

std::optional<JpegHeaderInfo> ProbeJpegMemory(const uint8_t* data, size_t size)
{
    return Probe(nullptr, data, size);
}

int ConvertJpegToBmp(const std::string& source, const std::string& destination, int mode)
{
    Job job;
    StartJob(job, false);
    job.file = platform::OpenRegularStream(source);
    if (!job.file) {
        jpeg_destroy_decompress(&job.cinfo);
        return 0;
    }
    // Never through a symbolic link: the destination sits in a folder that
    // other programs may write to.
    job.fd =
        ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (job.fd < 0) {
        jpeg_destroy_decompress(&job.cinfo);
        std::fclose(job.file);
        return 0;
    }
    bool ok = Decode(job, mode);
    jpeg_destroy_decompress(&job.cinfo);
    std::fclose(job.file);
    std::free(job.bmp);
    std::free(job.stored);
    ok = ::close(job.fd) == 0 && ok;
    return ok ? 1 : 0;
}

std::optional<std::vector<uint8_t>> ConvertJpegMemoryToBmp(const uint8_t* data, size_t size,
                                                           int mode)
{
    Job job;
    job.data = data;
    job.size = size;
    StartJob(job, true);
    bool ok = Decode(job, mode);
    jpeg_destroy_decompress(&job.cinfo);
    std::optional<std::vector<uint8_t>> bmp;
    if (ok)
        bmp.emplace(job.bmp, job.bmp + job.bmpSize);
    std::free(job.bmp);
    std::free(job.stored);
    return bmp;
}

std::optional<BmpBytes> DecodeJpegToBmp(const std::string& source, int mode, int fd)
{
    Job job;
    StartJob(job, false);
    job.fd = fd;
    job.writeAll = false;
    job.file = platform::OpenRegularStream(source);
    if (!job.file) {
        jpeg_destroy_decompress(&job.cinfo);
        return std::nullopt;
    }
    const bool ok = Decode(job, mode);
    jpeg_destroy_decompress(&job.cinfo);
    std::fclose(job.file);
    std::free(job.stored);
    std::optional<BmpBytes> bmp;
    if (ok) {
        bmp.emplace();
        bmp->data.reset(job.bmp);
        bmp->size = job.bmpSize;
        bmp->written = job.written;
    } else {
        std::free(job.bmp);
    }
    return bmp;
}

void SetJpegStripsOverride(int strips)
{
    g_StripsOverride.store(strips);
}

int LastJpegStripCount()
{
    return t_LastStrips;
}

int ConvertImageToBmp(const std::string& source, const std::string& destination, int type,
                      std::optional<uint32_t> background)
{
    CImageObject image;
    if (background)
        image.SetBackground(*background);
    if (!image.Load(source, type))
        return 0;
    image.Save(destination, kImageBmp);
    return 1;
}
