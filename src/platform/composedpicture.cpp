#include "platform/composedpicture.h"

#include "image/imagelib.h"
#include "platform/paths.h"
#include "platform/picturesource.h"
#include "platform/resample.h"
#include "platform/scaledlayout.h"
#include "platform/toolkitscreens.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v)
{
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// A fitted or filled picture, scaled into each monitor's part of the rows
// (bottom-up BMP rows of `stride` bytes, `height` of them, whose top-left
// is at x0, y0 of the display).
void ScaleIntoMonitors(const DesktopPicture& picture, const CPictureSource& source,
                       const std::vector<MonitorRect>& monitors, int x0, int y0, int height,
                       size_t stride, std::vector<uint8_t>& rows)
{
    source.WillReadAll();
    const ResampleSource from{
        source.Width(), source.Height(), source.PixelBytes(),
        [&source](int y, std::vector<uint8_t>& scratch) { return source.RowBytes(y, scratch); }};
    const bool fill = picture.style == kStyleFill;
    std::vector<uint32_t> line;
    for (const MonitorRect& m : monitors) {
        const ScaledPlacement p =
            PlaceScaled(source.Width(), source.Height(), m.width, m.height, fill);
        // The part of the scaled picture on the monitor, and where it goes.
        const int cx = std::max(-p.x, 0), cy = std::max(-p.y, 0);
        const int w = std::min(p.width - cx, m.width), h = std::min(p.height - cy, m.height);
        const int left = m.x - x0 + std::max(p.x, 0), top = m.y - y0 + std::max(p.y, 0);
        if (w <= 0 || h <= 0)
            continue;
        line.resize(static_cast<size_t>(w));
        // Each row is handed out before it is written: the one before is
        // complete by then.
        int pending = -1;
        auto put = [&] {
            if (pending < 0)
                return;
            uint8_t* d = rows.data() + static_cast<size_t>(height - 1 - (top + pending)) * stride +
                         3 * static_cast<size_t>(left);
            for (const uint32_t px : line) {
                d[0] = static_cast<uint8_t>(px);
                d[1] = static_cast<uint8_t>(px >> 8);
                d[2] = static_cast<uint8_t>(px >> 16);
                d += 3;
            }
        };
        ResampleRegion(from, p.width, p.height, cx, cy, w, h, [&](int y) {
            put();
            pending = y;
            return line.data();
        });
        put();
    }
}

} // namespace

std::vector<MonitorRect> DesktopMonitors()
{
    std::vector<MonitorRect> out;
    // The offscreen platform's screen is made up; the display's own size
    // is the one that counts then.
    const ToolkitScreens toolkit = QueryToolkitScreens();
    if (toolkit.present && toolkit.platformName != "offscreen") {
        for (const ToolkitScreen& g : toolkit.screens) {
            const double ratio = g.ratio;
            const MonitorRect r{int(g.x * ratio), int(g.y * ratio), int(g.width * ratio),
                                int(g.height * ratio)};
            if (r.width > 0 && r.height > 0)
                out.push_back(r);
        }
    }
    if (out.empty()) {
        const ScreenSize size = PrimaryScreenSize();
        out.push_back({0, 0, size.width, size.height});
    }
    return out;
}

bool ComposeCentred(const DesktopPicture& picture, const std::vector<MonitorRect>& monitors,
                    const std::string& out, std::string* error)
{
    if (monitors.empty())
        return Fail(error, "no monitor to lay the picture out on");
    int x0 = monitors[0].x, y0 = monitors[0].y, x1 = x0, y1 = y0;
    for (const MonitorRect& m : monitors) {
        x0 = std::min(x0, m.x);
        y0 = std::min(y0, m.y);
        x1 = std::max(x1, m.x + m.width);
        y1 = std::max(y1, m.y + m.height);
    }
    const int width = x1 - x0, height = y1 - y0;
    if (width <= 0 || height <= 0 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > GetImagePixelLimit())
        return Fail(error, "the screen is too large to lay the picture out on");

    std::optional<CPictureSource> source;
    if (!picture.path.empty()) {
        std::string why;
        if (!source.emplace().Open(picture.path, &why))
            return Fail(error, "cannot read the wallpaper " + picture.path + ": " + why);
    }

    // Rows of the BMP are blue, green, red, padded to four bytes, bottom-up.
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(stride * static_cast<size_t>(height));
    const uint8_t red = picture.color & 0xff, green = (picture.color >> 8) & 0xff,
                  blue = (picture.color >> 16) & 0xff;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
    const bool scaled =
        !picture.tile && (picture.style == kStyleFit || picture.style == kStyleFill);
    if (source && scaled) {
        ScaleIntoMonitors(picture, *source, monitors, x0, y0, height, stride, rows);
    } else if (source) {
        // Only the rows and columns on a monitor are read from the picture.
        std::vector<uint32_t> line;
        for (const MonitorRect& m : monitors) {
            // A picture larger than the monitor shows its middle part.
            const int ox = (m.width - source->Width()) / 2, oy = (m.height - source->Height()) / 2;
            const int cx0 = std::max(ox, 0), cx1 = std::min(ox + source->Width(), m.width);
            const int cy0 = std::max(oy, 0), cy1 = std::min(oy + source->Height(), m.height);
            if (cx1 <= cx0)
                continue;
            line.resize(static_cast<size_t>(cx1 - cx0));
            for (int y = cy0; y < cy1; ++y) {
                source->Read(y - oy, cx0 - ox, cx1 - cx0, line.data());
                const int fy = m.y - y0 + y;
                uint8_t* d = rows.data() + static_cast<size_t>(height - 1 - fy) * stride +
                             3 * static_cast<size_t>(m.x - x0 + cx0);
                for (const uint32_t p : line) {
                    d[0] = static_cast<uint8_t>(p);
                    d[1] = static_cast<uint8_t>(p >> 8);
                    d[2] = static_cast<uint8_t>(p >> 16);
                    d += 3;
                }
            }
        }
    }

    uint8_t header[54] = {'B', 'M'};
    Put32(header + 2, static_cast<uint32_t>(sizeof header + rows.size()));
    Put32(header + 10, sizeof header);
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<uint32_t>(width));
    Put32(header + 22, static_cast<uint32_t>(height));
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, static_cast<uint32_t>(rows.size()));

    const std::string tmp = out + ".new";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail(error, "cannot write " + tmp + ": " + std::strerror(errno));
    bool ok = WriteAll(fd, header, sizeof header) && WriteAll(fd, rows.data(), rows.size());
    const int e = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), out.c_str()) != 0) {
        const int why = ok ? errno : e;
        ::unlink(tmp.c_str());
        return Fail(error, "cannot write " + out + ": " + std::strerror(why));
    }
    return true;
}

std::optional<std::string> ComposeCentredForScreen(const DesktopPicture& picture,
                                                   std::string* error)
{
    const std::string out = DataDir() + "/cmp$$$.bmp";
    if (!ComposeCentred(picture, DesktopMonitors(), out, error))
        return std::nullopt;
    return out;
}

} // namespace platform
