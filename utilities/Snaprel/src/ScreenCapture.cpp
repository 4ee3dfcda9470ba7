#include "ScreenCapture.h"

#include "ActiveWindow.h"
#include "ScreenPrintLayout.h"
#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTransform>

#include <atomic>
#include <cstdio>
#include <syslog.h>

namespace snaprel {

namespace {

constexpr unsigned kOk = 0x0;
constexpr unsigned kExclamation = 0x30;
constexpr double kMetresPerInch = 0.0254;

// Set once the run ends: no box is shown after it.
std::atomic<bool> g_boxesEnded{false};

// A screen's geometry as a rectangle.
ScreenRect rectOf(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The picture of a part of the primary screen (coordinates of the whole display).
QImage grab(const ScreenRect& part)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || part.IsEmpty())
        return {};
    const QRect at = screen->geometry();
    return screen->grabWindow(0, part.left - at.left(), part.top - at.top(), part.Width(), part.Height())
        .toImage();
}

} // namespace

// Resolution set in both directions, size read back.
ImageImpl::ImageImpl(QImage picture, double resolution) : bitmap(std::move(picture)), dpi(resolution)
{
    const int dots = static_cast<int>(resolution / kMetresPerInch + 0.5);
    bitmap.setDotsPerMeterX(dots);
    bitmap.setDotsPerMeterY(dots);
    width = static_cast<unsigned>(bitmap.width());
    height = static_cast<unsigned>(bitmap.height());
}

// The box of the screen print, or its line in the log where no one would see it.
void ShowScreenPrintBox(const std::wstring& text)
{
    plat::trace(text);
    const QString platform = QGuiApplication::platformName();
    const bool unseen = g_boxesEnded.load() || platform == QLatin1String("offscreen") ||
                        platform == QLatin1String("minimal");
    if (unseen && !DialogHook<QVRMessageBox>::Get()) {
        const std::string line =
            QCoreApplication::applicationName().toStdString() + ": Screen Print: " + plat::toUtf8(text);
        ::syslog(LOG_USER | LOG_WARNING, "%s", line.c_str());
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        return;
    }
    QVRMessageBox box(nullptr, L"Screen Print", text, kOk | kExclamation, L"");
    box.DoModal();
}

// The flag first, so a box asked for after the close is only logged.
void EndScreenPrintBoxes()
{
    g_boxesEnded = true;
    QApplication::closeAllWindows();
}

// The list emptied before and after.
bool CaptureAndPrint(CaptureMode mode, const std::wstring& printerName)
{
    if (!HaveX11()) {
        ShowScreenPrintBox(L"The screen cannot be printed: screen print needs an X11 display.");
        return false;
    }
    std::vector<sImage> images;
    if (mode == CaptureMode::Screen)
        CaptureScreen(images);
    else
        CaptureForegroundWindow(images);
    const HRESULT hr = PrintImages(printerName, images);
    images.clear();
    return SUCCEEDED(hr);
}

// The primary screen whole.
void CaptureScreen(std::vector<sImage>& images)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QImage picture = grab(rectOf(screen->geometry()));
    if (!picture.isNull())
        images.push_back(std::make_shared<ImageImpl>(std::move(picture), kPictureDpi));
}

// The window's rectangle inside the bounds of the screens.
void CaptureForegroundWindow(std::vector<sImage>& images)
{
    ActiveWindow window;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !ReadActiveWindow(window) || !window.exists)
        return;
    const ScreenRect bounds = CaptureBounds(static_cast<int>(QGuiApplication::screens().size()),
                                            rectOf(screen->geometry()), rectOf(screen->virtualGeometry()));
    QImage picture = grab(ClipToBounds(window.rect, bounds));
    if (!picture.isNull())
        images.push_back(std::make_shared<ImageImpl>(std::move(picture), kPictureDpi));
}

// One page per picture, placed by the layout rule in the printer's pixels.
HRESULT PrintImages(const std::wstring& printerName, const std::vector<sImage>& images)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdWString(printerName));
    if (info.isNull())
        return E_FAIL;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QString::fromWCharArray(kPrintDocumentName));
    QPainter painter;
    if (!painter.begin(&printer))
        return E_FAIL;
    const PrintPage page{printer.width(), printer.height(), printer.logicalDpiX(), printer.logicalDpiY()};
    bool first = true;
    for (const sImage& image : images) {
        if (!first)
            printer.newPage();
        first = false;
        const PicturePlacement at = PlacePicture(image->width, image->height, image->dpi, page);
        const QImage picture = at.rotate ? image->bitmap.transformed(QTransform().rotate(90)) : image->bitmap;
        painter.drawImage(QRectF(at.x * page.logPixelsX, at.y * page.logPixelsY, at.width * page.logPixelsX,
                                 at.height * page.logPixelsY),
                          picture);
    }
    painter.end();
    return S_OK;
}

} // namespace snaprel
