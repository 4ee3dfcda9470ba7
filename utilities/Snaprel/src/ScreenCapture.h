// The capture behind a screen print: the primary screen or the active window copied into a picture
// and printed on a spooler queue, one page per picture, turned to the page, scaled down to fit and
// centred. The screen is read through Qt's X platform; without an X display there is a clear error.
#pragma once

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "plat/types.h"

namespace snaprel {

// One captured picture at its print resolution.
struct ImageImpl {
    QImage bitmap;
    unsigned width = 0;
    unsigned height = 0;
    double dpi = 0;
    // The picture at `dpi`, its size read back.
    ImageImpl(QImage picture, double resolution);
};
using sImage = std::shared_ptr<ImageImpl>;

// What is captured.
enum class CaptureMode { Screen = 0, ForegroundWindow = 1 };

// The print's document name.
inline constexpr const wchar_t* kPrintDocumentName = L"ScrGraberPrint";

// Captures and prints on the queue; false without an X display (traced, and said in a "Screen Print"
// box) or when the printer cannot be opened. A window that is gone by then prints an empty document.
bool CaptureAndPrint(CaptureMode mode, const std::wstring& printerName);
// Appends a picture of the primary screen.
void CaptureScreen(std::vector<sImage>& images);
// Appends a picture of the active window cut to the screens; nothing when there is none.
void CaptureForegroundWindow(std::vector<sImage>& images);
// Prints the pictures on the queue, one page each, in a document "ScrGraberPrint": S_OK once the
// printer opened, E_FAIL for a queue the spooler does not know or one that cannot be opened.
HRESULT PrintImages(const std::wstring& printerName, const std::vector<sImage>& images);

// Traces the text and shows it in a box "Screen Print" with the exclamation icon and OK, which waits
// for its user. Without a display (Qt's offscreen platform) or once the boxes were ended, the text
// goes to the log as "<program>: Screen Print: <text>" instead; a test hook still answers the box.
void ShowScreenPrintBox(const std::wstring& text);
// Closes the box that is shown and logs every later one (the run is ending).
void EndScreenPrintBoxes();

} // namespace snaprel
