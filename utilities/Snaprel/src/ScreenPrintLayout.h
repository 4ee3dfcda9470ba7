// Where a captured picture goes: the part of a window that is captured, and how a picture lies on
// a printed page (turned to the page's orientation, scaled down to fit, never up, and centred).
#pragma once

namespace snaprel {

// A rectangle in screen pixels, right and bottom exclusive.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const ScreenRect&) const = default;
};

// What a window may be captured within: the primary screen with fewer than two monitors, else the
// whole virtual screen.
ScreenRect CaptureBounds(int monitors, const ScreenRect& primary, const ScreenRect& virtualScreen);
// The window cut to the bounds on every side; empty when nothing of it lies inside.
ScreenRect ClipToBounds(const ScreenRect& window, const ScreenRect& bounds);

// The page a printer prints on: its printable size in device pixels and its resolution.
struct PrintPage {
    int horzRes = 0;
    int vertRes = 0;
    int logPixelsX = 0;
    int logPixelsY = 0;
};

// A picture on the page: turned by 90 degrees or not, then drawn at x, y with width and height, all
// in inches.
struct PicturePlacement {
    bool rotate = false;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The resolution a captured picture is printed at.
inline constexpr double kPictureDpi = 95.0;

// A picture of `width` x `height` pixels at `dpi` on the page: turned when its orientation differs
// from the page's (never on a square page), scaled down to the page's width or height by the side
// that is relatively longer, centred.
PicturePlacement PlacePicture(unsigned width, unsigned height, double dpi, const PrintPage& page);

} // namespace snaprel
