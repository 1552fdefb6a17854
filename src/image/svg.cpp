// SVG and SVGZ through librsvg, drawn with cairo over the background
// colour. The document is read from memory without a base file, so librsvg
// loads nothing it names (no network, no other file); only images inlined
// as data: URLs are drawn.
//
// librsvg brings cairo, pango, fontconfig and freetype: it is loaded the
// first time a drawing is met, so a start that changes a wallpaper without
// a window loads no text-drawing stack (the headers give only the types).

#include "image/pictureformats.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <dlfcn.h>

#include <cmath>
#include <mutex>

namespace picture {

namespace {

// The functions used, from the library and the ones it brings.
struct Rsvg {
    decltype(&rsvg_handle_new_from_data) new_from_data = nullptr;
    decltype(&rsvg_handle_set_dpi) set_dpi = nullptr;
    decltype(&rsvg_handle_get_intrinsic_size_in_pixels) intrinsic_size_in_pixels = nullptr;
    decltype(&rsvg_handle_get_intrinsic_dimensions) intrinsic_dimensions = nullptr;
    decltype(&rsvg_handle_render_document) render_document = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;
    decltype(&g_error_free) error_free = nullptr;
    decltype(&cairo_image_surface_create) image_surface_create = nullptr;
    decltype(&cairo_surface_status) surface_status = nullptr;
    decltype(&cairo_surface_destroy) surface_destroy = nullptr;
    decltype(&cairo_surface_flush) surface_flush = nullptr;
    decltype(&cairo_image_surface_get_data) image_surface_get_data = nullptr;
    decltype(&cairo_image_surface_get_stride) image_surface_get_stride = nullptr;
    decltype(&cairo_create) create = nullptr;
    decltype(&cairo_destroy) destroy = nullptr;
    decltype(&cairo_status) status = nullptr;
    decltype(&cairo_set_source_rgb) set_source_rgb = nullptr;
    decltype(&cairo_paint) paint = nullptr;
    decltype(&cairo_scale) scale = nullptr;
    const guint* version[3] = {};
    bool loaded = false;
};

template <class T> bool Find(void* lib, const char* name, T& fn)
{
    fn = reinterpret_cast<T>(dlsym(lib, name));
    return fn != nullptr;
}

// Null when librsvg is not installed; the SVG then does not convert.
const Rsvg* Library()
{
    static Rsvg r;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = dlopen("librsvg-2.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        // dlsym on the library's handle also searches what it brought in.
        r.loaded =
            Find(lib, "rsvg_handle_new_from_data", r.new_from_data) &&
            Find(lib, "rsvg_handle_set_dpi", r.set_dpi) &&
            Find(lib, "rsvg_handle_get_intrinsic_size_in_pixels", r.intrinsic_size_in_pixels) &&
            Find(lib, "rsvg_handle_get_intrinsic_dimensions", r.intrinsic_dimensions) &&
            Find(lib, "rsvg_handle_render_document", r.render_document) &&
            Find(lib, "g_object_unref", r.object_unref) &&
            Find(lib, "g_error_free", r.error_free) &&
            Find(lib, "cairo_image_surface_create", r.image_surface_create) &&
            Find(lib, "cairo_surface_status", r.surface_status) &&
            Find(lib, "cairo_surface_destroy", r.surface_destroy) &&
            Find(lib, "cairo_surface_flush", r.surface_flush) &&
            Find(lib, "cairo_image_surface_get_data", r.image_surface_get_data) &&
            Find(lib, "cairo_image_surface_get_stride", r.image_surface_get_stride) &&
            Find(lib, "cairo_create", r.create) && Find(lib, "cairo_destroy", r.destroy) &&
            Find(lib, "cairo_status", r.status) &&
            Find(lib, "cairo_set_source_rgb", r.set_source_rgb) &&
            Find(lib, "cairo_paint", r.paint) && Find(lib, "cairo_scale", r.scale) &&
            Find(lib, "rsvg_major_version", r.version[0]) &&
            Find(lib, "rsvg_minor_version", r.version[1]) &&
            Find(lib, "rsvg_micro_version", r.version[2]);
    });
    return r.loaded ? &r : nullptr;
}

struct Document {
    const Rsvg* rsvg = Library();
    RsvgHandle* handle = nullptr;
    ~Document()
    {
        if (handle)
            rsvg->object_unref(handle);
    }
};

bool Load(const uint8_t* data, size_t size, Document& doc)
{
    if (!doc.rsvg)
        return false;
    GError* error = nullptr;
    doc.handle = doc.rsvg->new_from_data(data, gsize(size), &error);
    if (error)
        doc.rsvg->error_free(error);
    if (!doc.handle)
        return false;
    doc.rsvg->set_dpi(doc.handle, 96.0);
    return true;
}

// Its width and height in pixels when it states them, else its viewBox's.
bool IntrinsicSize(const Document& doc, double& width, double& height)
{
    if (doc.rsvg->intrinsic_size_in_pixels(doc.handle, &width, &height) && width > 0 && height > 0)
        return true;
    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength w{}, h{};
    RsvgRectangle box{};
    doc.rsvg->intrinsic_dimensions(doc.handle, &hasWidth, &w, &hasHeight, &h, &hasViewBox, &box);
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
    if (IntrinsicSize(doc, w, hgt)) {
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
    const bool sized = IntrinsicSize(doc, iw, ih);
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

    const Rsvg& r = *doc.rsvg;
    std::shared_ptr<cairo_surface_t> surface(r.image_surface_create(CAIRO_FORMAT_ARGB32, w, h),
                                             r.surface_destroy);
    if (r.surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_t* cr = r.create(surface.get());
    const uint32_t bg = options.background;
    r.set_source_rgb(cr, ((bg >> 16) & 0xff) / 255.0, ((bg >> 8) & 0xff) / 255.0,
                     (bg & 0xff) / 255.0);
    r.paint(cr);
    RsvgRectangle viewport{0, 0, double(w), double(h)};
    if (sized) {
        // Stretched as a picture of that size would be: each axis on its own.
        r.scale(cr, w / iw, h / ih);
        viewport = {0, 0, iw, ih};
    }
    GError* error = nullptr;
    const gboolean drawn = r.render_document(doc.handle, cr, &viewport, &error);
    if (error)
        r.error_free(error);
    const bool ok = drawn && r.status(cr) == CAIRO_STATUS_SUCCESS;
    r.destroy(cr);
    if (!ok)
        return nullptr;
    r.surface_flush(surface.get());
    const uint8_t* pixels = r.image_surface_get_data(surface.get());
    const size_t stride = size_t(r.image_surface_get_stride(surface.get()));
    // Painted over an opaque colour, every pixel is opaque: in memory each
    // is blue, green, red and a full alpha.
    return std::make_unique<InterleavedPicture>(w, h, false, Layout::Bgrx, pixels, stride, bg,
                                                surface);
}

std::string SvgVersion()
{
    const Rsvg* r = Library();
    if (!r)
        return "(not installed)";
    return std::to_string(*r->version[0]) + "." + std::to_string(*r->version[1]) + "." +
           std::to_string(*r->version[2]);
}

} // namespace picture
