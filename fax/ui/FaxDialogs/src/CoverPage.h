// Cover pages drawn from our style files: "CdrFaxStyles" (one per language, by the localiser's
// choice of file) places each style's text boxes, logo frame and lines on a 210 x 297 mm design
// page, scaled to the paper; "CdrFaxLangs.xml" names the languages and gives their captions.
#pragma once

#include "CoverPageInfo.h"

#include <plat/types.h>

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <optional>
#include <string>

class QComboBox;

// The cover pages' texts (captions, style names, the dialogs' strings) in the user's language.
std::wstring CoverText(int id);

// A language id as the languages file writes it: "0x..." hexadecimal, "...h" hexadecimal up to the
// h, else decimal, as 16 bits; none when it cannot be read or is 0.
std::optional<WORD> ParseLangIdText(const std::wstring& text);

// The paper of a page height in pixels, in millimetres (A4 for a height not in the table).
QSizeF CoverPaperSize(int heightPixels);

// Draws the cover page onto the image (of the page's pixel size), already white.
void DrawCoverPage(QImage& page, const CoverPageInfo& info);
// The page of width x height pixels for the printer: E_... of the printer when it has no queue
// (and no image), else S_OK with the image.
HRESULT RenderCoverPage(const std::wstring& printerName, const CoverPageInfo& info, int width, int height,
                        QImage& out);

// The language box: the languages of the file that the user reads (the preferred languages, their
// primary languages, English and the machine's LangID), each with its id as item data.
void FillLanguageCombo(QComboBox* box);
// Selects the language's item, else its default form's, else one of its primary language, else the
// first.
void SelectLanguageItem(QComboBox* box, WORD language);

// The preview of a cover page: the page in the shape of 210 x 297, centred and framed; white
// without a page.
class CCoverViewWnd : public QWidget {
public:
    static constexpr int kControlId = 8675;
    explicit CCoverViewWnd(QWidget* parent);
    void SetBitmap(const QImage* page) { page_ = page; }
    QRect PageRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const QImage* page_ = nullptr;
};
