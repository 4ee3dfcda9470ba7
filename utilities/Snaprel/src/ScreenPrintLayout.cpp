#include "ScreenPrintLayout.h"

#include <algorithm>
#include <utility>

namespace snaprel {

// The primary screen alone, or the virtual screen.
ScreenRect CaptureBounds(int monitors, const ScreenRect& primary, const ScreenRect& virtualScreen)
{
    return monitors < 2 ? primary : virtualScreen;
}

// Each edge kept inside the bounds.
ScreenRect ClipToBounds(const ScreenRect& window, const ScreenRect& bounds)
{
    ScreenRect r{std::max(window.left, bounds.left), std::max(window.top, bounds.top),
                 std::min(window.right, bounds.right), std::min(window.bottom, bounds.bottom)};
    return r.IsEmpty() ? ScreenRect{} : r;
}

// Orientation first, then the scale of the relatively longer side, then the centre.
PicturePlacement PlacePicture(unsigned width, unsigned height, double dpi, const PrintPage& page)
{
    PicturePlacement p;
    if (page.logPixelsX <= 0 || page.logPixelsY <= 0 || dpi <= 0)
        return p;
    const double pageWidth = static_cast<double>(page.horzRes) / page.logPixelsX;
    const double pageHeight = static_cast<double>(page.vertRes) / page.logPixelsY;
    double w = width;
    double h = height;
    if ((page.horzRes > page.vertRes && w < h) || (page.horzRes < page.vertRes && w > h)) {
        std::swap(w, h);
        p.rotate = true;
    }
    const double imageWidth = w / dpi;
    const double imageHeight = h / dpi;
    double scale = 1;
    if (w * page.vertRes > h * page.horzRes)
        scale = imageWidth > 0 ? std::min(1.0, pageWidth / imageWidth) : 1;
    else
        scale = imageHeight > 0 ? std::min(1.0, pageHeight / imageHeight) : 1;
    p.width = scale * imageWidth;
    p.height = scale * imageHeight;
    p.x = (pageWidth - p.width) / 2;
    p.y = (pageHeight - p.height) / 2;
    return p;
}

} // namespace snaprel
