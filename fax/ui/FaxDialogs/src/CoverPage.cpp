// Cover page styles, languages and drawing.
#include "CoverPage.h"

#include "FaxDialogsText.h"
#include "FaxPrinter.h"
#include "plat/path.h"

#include <faxcommon/DomParser.h>
#include <faxcommon/Localizer.h>
#include <faxcommon/RegistryUtil.h>

#include <QComboBox>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QTextLayout>

#include <cwctype>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

const faxloc::StringEntry kCoverStrings[] = {
    {206, L"Standard"},    {207, L"Business"}, {208, L"Personal"}, {209, L"FAX"},
    {210, L"From:"},       {211, L"To:"},      {212, L"Date:"},    {213, L"Subject:"},
    {214, L"Message:"},
    {215, L"PNG image files|*.png|JPEG image files|*.jpg|BMP image files|*.bmp|All Files (*.*)|*.*||"},
    {219, L"Basic"},       {220, L"Advanced"}, {222, L"Error opening image."},
};

struct Paper {
    int pixelsHigh;
    double widthMm, heightMm;
};
constexpr Paper kPapers[] = {{2292, 210, 297}, {3241, 297, 420}, {2732, 250, 354}, {2156, 216, 279}, {2744, 216, 356}};

std::wstring Wide(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)).toStdWString() : std::wstring();
}

bool Named(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
}

// The element children of the node with that name.
std::vector<xmlNode*> Children(const xmlNode* node, const char* name)
{
    std::vector<xmlNode*> out;
    for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (Named(c, name))
            out.push_back(c);
    return out;
}

xmlNode* Child(const xmlNode* node, const char* name)
{
    const std::vector<xmlNode*> all = Children(node, name);
    return all.empty() ? nullptr : all.front();
}

std::optional<std::wstring> Prop(const xmlNode* node, const char* name)
{
    if (!node)
        return std::nullopt;
    xmlChar* v = xmlGetProp(node, BAD_CAST name);
    if (!v)
        return std::nullopt;
    std::wstring s = Wide(v);
    xmlFree(v);
    return s;
}

std::optional<double> Number(const xmlNode* node, const char* name)
{
    const auto text = Prop(node, name);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double v = QString::fromStdWString(*text).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

int Integer(const xmlNode* node, const char* name, int def)
{
    const auto v = Number(node, name);
    return v ? static_cast<int>(*v) : def;
}

std::wstring FolderFile(const std::wstring& name)
{
    return plat::toWide(plat::toPath(FaxDialogsFolder()) / plat::toPath(name));
}

// How the page is drawn: millimetres of the design page in pixels, and the style file's unit.
struct PageScale {
    double pxPerMmX, pxPerMmY, unitMm;
    QPointF Point(double x, double y) const { return {x * unitMm * pxPerMmX, y * unitMm * pxPerMmY}; }
    QRectF Rect(double l, double t, double w, double h) const
    {
        return {Point(l, t), QSizeF(w * unitMm * pxPerMmX, h * unitMm * pxPerMmY)};
    }
};

// A box's font: its first element child's family, size, bold and italic; the dialogs' font else.
QFont BoxFont(const xmlNode* box, const PageScale& scale)
{
    const xmlNode* spec = nullptr;
    for (const xmlNode* c = box->children; c && !spec; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            spec = c;
    QFont font(QStringLiteral("DejaVu Sans"));
    double points = 8;
    if (spec) {
        if (const auto family = Prop(spec, "name"))
            font.setFamily(QString::fromStdWString(*family));
        points = Integer(spec, "size", 24);
        font.setBold(Integer(spec, "bold", 0) != 0);
        font.setItalic(Integer(spec, "italic", 0) != 0);
    }
    const double mm = points * 25.4 / 72.0;
    font.setPixelSize(std::max(1, static_cast<int>(mm * scale.pxPerMmY + 0.5)));
    const int stretch = static_cast<int>(100.0 * scale.pxPerMmX / scale.pxPerMmY + 0.5);
    if (stretch != 100)
        font.setStretch(std::clamp(stretch, 1, 4000));
    return font;
}

// One text box: whole lines only, the last one cut with an ellipsis, aligned as the box says; line
// breaks are taken out, so a message wraps as one paragraph.
void DrawTextBox(QPainter& p, const xmlNode* box, const std::wstring& text, const PageScale& scale)
{
    const auto l = Number(box, "left"), t = Number(box, "top"), w = Number(box, "width"), h = Number(box, "height");
    if (!l || !t || !w || !h)
        return;
    const QRectF rect = scale.Rect(*l, *t, *w, *h);
    QString s = QString::fromStdWString(text);
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    const QFont font = BoxFont(box, scale);
    const std::wstring alignH = Prop(box, "align_h").value_or(L"near");
    const std::wstring alignV = Prop(box, "align_v").value_or(L"top");
    QTextLayout layout(s, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<QTextLine> lines;
    double height = 0;
    bool more = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        if (height + line.height() > rect.height()) {
            more = true;
            break;
        }
        height += line.height();
        lines.push_back(line);
    }
    layout.endLayout();
    double y = rect.top();
    if (alignV == L"center")
        y += (rect.height() - height) / 2;
    else if (alignV == L"bottom")
        y += rect.height() - height;
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(Qt::black);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QString piece = s.mid(lines[i].textStart(), lines[i].textLength());
        if (more && i + 1 == lines.size())
            piece = metrics.elidedText(s.mid(lines[i].textStart()), Qt::ElideRight, rect.width());
        piece = piece.trimmed();
        const double pw = metrics.horizontalAdvance(piece);
        double x = rect.left();
        if (alignH == L"center")
            x += (rect.width() - pw) / 2;
        else if (alignH == L"far")
            x += rect.width() - pw;
        p.drawText(QPointF(x, y + metrics.ascent()), piece);
        y += lines[i].height();
    }
}

} // namespace

std::wstring CoverText(int id)
{
    static std::once_flag registered;
    std::call_once(registered, [] { faxloc::RegisterStringTable(kCoverStrings); });
    return DlgText(static_cast<unsigned>(id));
}

std::optional<WORD> ParseLangIdText(const std::wstring& text)
{
    unsigned long value = 0;
    bool any = false;
    const auto digits = [&](std::wstring_view s, int base) {
        for (wchar_t c : s) {
            int d;
            if (c >= L'0' && c <= L'9')
                d = c - L'0';
            else if (base == 16 && c >= L'a' && c <= L'f')
                d = c - L'a' + 10;
            else if (base == 16 && c >= L'A' && c <= L'F')
                d = c - L'A' + 10;
            else
                break;
            value = (value * static_cast<unsigned>(base) + static_cast<unsigned>(d)) & 0xFFFFFFFFul;
            any = true;
        }
    };
    if (text.rfind(L"0x", 0) == 0)
        digits(std::wstring_view(text).substr(2), 16);
    else if (const std::size_t h = text.find(L'h'); h != std::wstring::npos)
        digits(std::wstring_view(text).substr(0, h), 16);
    else
        digits(text, 10);
    const WORD id = static_cast<WORD>(value & 0xFFFF);
    if (!any || id == 0)
        return std::nullopt;
    return id;
}

QSizeF CoverPaperSize(int heightPixels)
{
    for (const Paper& paper : kPapers)
        if (paper.pixelsHigh == heightPixels)
            return {paper.widthMm, paper.heightMm};
    return {210, 297};
}

void DrawCoverPage(QImage& page, const CoverPageInfo& info)
{
    std::wstring captions[6] = {CoverText(209), CoverText(210), CoverText(211),
                                CoverText(212), CoverText(213), CoverText(214)};
    {
        faxxml::CDomParser langs;
        if (langs.Create() && langs.Load(FolderFile(L"CdrFaxLangs.xml")))
            for (xmlNode* lang : Children(xmlDocGetRootElement(langs.Document().get()), "lang")) {
                const auto id = ParseLangIdText(Prop(lang, "id").value_or(L""));
                if (!id || *id != info.Language)
                    continue;
                const char* names[5] = {"From", "To", "Date", "Subject", "Message"};
                for (int i = 0; i < 5; ++i)
                    captions[i + 1] = faxxml::CDomParser::GetNodeText(
                        faxxml::CDomNode(langs.Document(), Child(lang, names[i])));
                break;
            }
    }
    faxxml::CDomParser styles;
    const std::wstring file = faxloc::FindLocalizedXmlFile(info.Language, FaxDialogsFolder(), L"CdrFaxStyles");
    if (!styles.Create() || !styles.Load(file))
        return;
    const xmlNode* root = xmlDocGetRootElement(styles.Document().get());
    if (!Named(root, "styles"))
        return;
    const std::wstring unit = Prop(root, "unit").value_or(L"");
    const double unitMm = unit == L"in" ? 25.4 : unit == L"point" ? 25.4 / 72.0 : 1.0;
    // The 210 x 297 design page over the whole paper, whatever its size.
    const PageScale scale{page.width() / 210.0, page.height() / 297.0, unitMm};
    const std::wstring id = info.Style.empty() ? std::wstring(L"Standard") : info.Style;
    const xmlNode* style = nullptr;
    for (const xmlNode* s : Children(root, "style"))
        if (Prop(s, "id") == id) {
            style = s;
            break;
        }
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (const xmlNode* background = Child(style, "background")) {
        const std::wstring name =
            faxxml::CDomParser::GetNodeText(faxxml::CDomNode(styles.Document(), const_cast<xmlNode*>(background)));
        QImage bitmap;
        if (!name.empty() && bitmap.load(QString::fromStdWString(FolderFile(name)), "BMP"))
            p.drawImage(QRectF(0, 0, page.width(), page.height()), bitmap);
    }
    if (!info.LogoFile.empty()) {
        const xmlNode* frame = Child(style, "logoframe");
        const auto l = Number(frame, "left"), t = Number(frame, "top"), w = Number(frame, "width"),
                   h = Number(frame, "height");
        QRectF box(0, 0, 0, 0);
        if (l && t && w && h)
            box = QRectF(*l * unitMm, *t * unitMm, *w * unitMm, *h * unitMm);
        QImageReader reader(QString::fromStdWString(info.LogoFile));
        const QImage logo = reader.read();
        if (!logo.isNull()) {
            const double ppiX = logo.dotsPerMeterX() > 0 ? logo.dotsPerMeterX() * 0.0254 : 96.0;
            const double ppiY = logo.dotsPerMeterY() > 0 ? logo.dotsPerMeterY() * 0.0254 : 96.0;
            const double lw = logo.width() / ppiX * 25.4 * info.Zoom;
            const double lh = logo.height() / ppiY * 25.4 * info.Zoom;
            const double x = box.left() + (info.LogoPos % 3) * (box.width() - lw) / 2;
            const double y = box.top() + (info.LogoPos / 3) * (box.height() - lh) / 2;
            p.drawImage(QRectF(x * scale.pxPerMmX, y * scale.pxPerMmY, lw * scale.pxPerMmX, lh * scale.pxPerMmY),
                        logo);
        }
    }
    const char* elements[6] = {"Fax", "From", "To", "Date", "Subject", "Message"};
    const std::wstring values[6] = {L"", info.From, info.To, info.FormatDate(), info.Subject, info.Message};
    for (int i = 0; i < 6 && style; ++i)
        for (const xmlNode* element : Children(style, "element")) {
            if (Prop(element, "id") != QString::fromLatin1(elements[i]).toStdWString())
                continue;
            if (const xmlNode* label = Child(element, "label"))
                DrawTextBox(p, label, captions[i], scale);
            if (const xmlNode* value = Child(element, "value"))
                DrawTextBox(p, value, values[i], scale);
            break;
        }
    for (const xmlNode* line : style ? Children(style, "line") : std::vector<xmlNode*>{}) {
        const double l = Number(line, "left").value_or(0), t = Number(line, "top").value_or(0);
        const double w = Number(line, "width").value_or(0), h = Number(line, "height").value_or(0);
        const double thickness = Number(line, "thickness").value_or(1);
        p.setPen(QPen(Qt::black, thickness * unitMm * (scale.pxPerMmX + scale.pxPerMmY) / 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(scale.Point(l, t), scale.Point(l + w, t + h));
    }
}

HRESULT RenderCoverPage(const std::wstring& printerName, const CoverPageInfo& info, int width, int height,
                        QImage& out)
{
    out = QImage();
    FaxPrinterInfo printer;
    const HRESULT hr = QueryFaxPrinter(printerName, printer);
    if (FAILED(hr))
        return hr;
    QImage page(width, height, QImage::Format_RGB32);
    if (page.isNull())
        return E_OUTOFMEMORY;
    page.fill(Qt::white);
    DrawCoverPage(page, info);
    out = page;
    return S_OK;
}

void FillLanguageCombo(QComboBox* box)
{
    const DWORD machine = faxutil::RegReadDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\CALDER\\PC Fax", L"LangID", 0);
    faxloc::PreferredLanguages preferred;
    faxloc::CollectPreferredUILanguages(preferred, plat::toPath(FaxDialogsFolder()));
    std::vector<WORD> layouts(preferred.Ids().begin(), preferred.Ids().end());
    if (layouts.size() > 15)
        layouts.resize(15);
    faxxml::CDomParser langs;
    if (!langs.Create() || !langs.Load(FolderFile(L"CdrFaxLangs.xml")))
        return;
    for (xmlNode* lang : Children(xmlDocGetRootElement(langs.Document().get()), "lang")) {
        const auto id = ParseLangIdText(Prop(lang, "id").value_or(L""));
        if (!id)
            continue;
        const std::wstring name = faxxml::CDomParser::GetNodeText(faxxml::CDomNode(langs.Document(), Child(lang, "name")));
        bool wanted = *id == 1033 || *id == machine;
        for (WORD layout : layouts)
            wanted = wanted || *id == layout || faxloc::PrimaryLanguage(*id) == faxloc::PrimaryLanguage(layout);
        if (wanted && !name.empty())
            box->addItem(QString::fromStdWString(name), static_cast<unsigned>(*id));
    }
    if (box->currentIndex() < 0 && box->count() > 0)
        box->setCurrentIndex(0);
}

void SelectLanguageItem(QComboBox* box, WORD language)
{
    const auto find = [&](auto match) {
        for (int i = 0; i < box->count(); ++i)
            if (match(static_cast<WORD>(box->itemData(i).toUInt())))
                return i;
        return -1;
    };
    int at = find([&](WORD id) { return id == language; });
    if (at < 0)
        at = find([&](WORD id) { return id == (faxloc::PrimaryLanguage(language) | 0x400); });
    if (at < 0)
        at = find([&](WORD id) { return faxloc::PrimaryLanguage(id) == faxloc::PrimaryLanguage(language); });
    if (at < 0 && box->count() > 0)
        at = 0;
    box->setCurrentIndex(at);
}

CCoverViewWnd::CCoverViewWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(kControlId));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect CCoverViewWnd::PageRect() const
{
    int w = width();
    int h = w * 297 / 210;
    if (h > height()) {
        h = height();
        w = h * 210 / 297;
    }
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void CCoverViewWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!page_ || page_->isNull()) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    p.fillRect(rect(), palette().color(QPalette::Button));
    const QRect r = PageRect();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, *page_);
    p.setPen(QPen(palette().color(QPalette::Dark), 0));
    p.drawRect(r.adjusted(0, 0, -1, -1));
}
