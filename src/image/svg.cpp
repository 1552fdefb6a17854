// SVG and SVGZ through librsvg, drawn with cairo over the background
// colour. The document is read from memory without a base file, so librsvg
// loads nothing it names (no network, no other file); only images inlined
// as data: URLs are drawn.

#include "image/pictureformats.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

namespace picture {

namespace {

struct Document {
    RsvgHandle* handle = nullptr;
    ~Document()
    {
        if (handle)
            g_object_unref(handle);
    }
};

bool Load(const uint8_t* data, size_t size, Document& doc)
{
    GError* error = nullptr;
    doc.handle = rsvg_handle_new_from_data(data, gsize(size), &error);
    if (error)
        g_error_free(error);
    if (!doc.handle)
        return false;
    rsvg_handle_set_dpi(doc.handle, 96.0);
    return true;
}

// Its width and height in pixels when it states them, else its viewBox's.
bool IntrinsicSize(RsvgHandle* handle, double& width, double& height)
{
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) && width > 0 &&
        height > 0)
        return true;
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength w{}, h{};
    RsvgRectangle box{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &box);
    if (hasViewBox && box.width > 0 && box.height > 0) {
        width = box.width;
        height = box.height;
        return true;
    }
    return false;
}

int Pixels(double length)
{
    if (!(length < 1e9))
        return 0;
    return std::max(1, int(std::ceil(length - 1e-9)));
}

} // namespace

std::optional<PictureHeader> ProbeSvg(const uint8_t* data, size_t size)
{
    Document doc;
    if (!Load(data, size, doc))
        return std::nullopt;
    PictureHeader h;
    double w = 0, hgt = 0;
    if (IntrinsicSize(doc.handle, w, hgt)) {
        h.width = Pixels(w);
        h.height = Pixels(hgt);
        if (h.width <= 0 || h.height <= 0)
            h.width = h.height = -1;
    }
    return h;
}

std::unique_ptr<DecodedPicture> DecodeSvg(const uint8_t* data, size_t size,
                                          const PictureOptions& options)
{
    Document doc;
    if (!Load(data, size, doc))
        return nullptr;
    double iw = 0, ih = 0;
    const bool sized = IntrinsicSize(doc.handle, iw, ih);
    const int screenW = options.screenWidth > 0 ? options.screenWidth : 1024;
    const int screenH = options.screenHeight > 0 ? options.screenHeight : 768;
    double width = screenW, height = screenH;
    if (sized && !options.fillScreen) {
        width = Pixels(iw);
        height = Pixels(ih);
        if (width <= 0 || height <= 0)
            return nullptr;
    }
    // A drawing may be any size: one over the pixel limit is drawn smaller.
    const double limit = double(GetImagePixelLimit());
    if (width * height > limit) {
        const double s = std::sqrt(limit / (width * height));
        width = std::max(1.0, std::floor(width * s));
        height = std::max(1.0, std::floor(height * s));
    }
    const int w = int(width), h = int(height);
    if (!Allowed(uint64_t(w), uint64_t(h)))
        return nullptr;

    std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h),
                                             cairo_surface_destroy);
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_t* cr = cairo_create(surface.get());
    const uint32_t bg = options.background;
    cairo_set_source_rgb(cr, ((bg >> 16) & 0xff) / 255.0, ((bg >> 8) & 0xff) / 255.0,
                         (bg & 0xff) / 255.0);
    cairo_paint(cr);
    RsvgRectangle viewport{0, 0, double(w), double(h)};
    if (sized) {
        // Stretched as a picture of that size would be: each axis on its own.
        cairo_scale(cr, w / iw, h / ih);
        viewport = {0, 0, iw, ih};
    }
    GError* error = nullptr;
    const gboolean drawn = rsvg_handle_render_document(doc.handle, cr, &viewport, &error);
    if (error)
        g_error_free(error);
    const bool ok = drawn && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!ok)
        return nullptr;
    cairo_surface_flush(surface.get());
    const uint8_t* pixels = cairo_image_surface_get_data(surface.get());
    const size_t stride = size_t(cairo_image_surface_get_stride(surface.get()));
    // Painted over an opaque colour, every pixel is opaque: in memory each
    // is blue, green, red and a full alpha.
    return std::make_unique<InterleavedPicture>(w, h, false, Layout::Bgrx, pixels, stride, bg,
                                                surface);
}

std::string SvgVersion()
{
    return std::to_string(rsvg_major_version) + "." + std::to_string(rsvg_minor_version) + "." +
           std::to_string(rsvg_micro_version);
}

} // namespace picture
