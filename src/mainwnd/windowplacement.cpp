#include "mainwnd/windowplacement.h"

#include <algorithm>
#include <climits>

namespace {

// Enough of the title bar on a screen for the user to grab it.
constexpr int kMinVisible = 32;

} // namespace

QRect PlaceStoredWindow(const WindowRect& stored, const QList<QRect>& screens, const QRect& primary)
{
    // In 64 bits: the stored values may be anything a long holds.
    const long long left = stored.left, top = stored.top;
    const long long width = (long long)stored.right - left, height = (long long)stored.bottom - top;
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return {};
    // No screen is this far out, and QRect's arithmetic overflows near the
    // ends of int.
    constexpr long long kFar = 1 << 24;
    if (left > -kFar && top > -kFar && left + width < kFar && top + height < kFar) {
        const QRect r{int(left), int(top), int(width), int(height)};
        for (const QRect& screen : screens) {
            const QRect seen = r.intersected(screen);
            if (seen.width() >= std::min(kMinVisible, r.width()) &&
                seen.height() >= std::min(kMinVisible, r.height()))
                return r;
        }
    }
    if (primary.isEmpty())
        return {};
    const int w = int(std::min<long long>(width, primary.width()));
    const int h = int(std::min<long long>(height, primary.height()));
    return QRect(primary.left() + (primary.width() - w) / 2,
                 primary.top() + (primary.height() - h) / 2, w, h);
}
