#include "CLumoAbout.h"

#include <QLabel>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "LumoFrame.h"
#include "LumoText.h"
#include "controls/DialogHook.h"
#include "controls/QVRMessageBox.h"
#include "lumora/interfaces.h"
#include "plat/com_dispatch.h"
#include "plat/library.h"
#include "plat/text.h"

// The version block.
#define LUMO_FILE_VERSION "1.0.0.0"
#define LUMO_LEGAL_COPYRIGHT "Copyright (C) Calder Corporation. All rights reserved."
#define LUMO_PRODUCT_NAME "Lumora"

namespace lumo {

std::wstring FileVersion()
{
    return plat::fromUtf8(LUMO_FILE_VERSION).substr(0, 259);
}
std::wstring LegalCopyright()
{
    return plat::fromUtf8(LUMO_LEGAL_COPYRIGHT).substr(0, 259);
}
std::wstring ProductName()
{
    return plat::fromUtf8(LUMO_PRODUCT_NAME).substr(0, 259);
}

QDate BuildDate()
{
    // __DATE__ is "Mmm dd yyyy" with a blank for a leading zero.
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string built = __DATE__;
    int month = 1;
    for (int i = 0; i < 12; ++i)
        if (built.compare(0, 3, months[i]) == 0)
            month = i + 1;
    return QDate(std::atoi(built.c_str() + 7), month, std::atoi(built.c_str() + 4));
}

std::wstring BuildDateText()
{
    const QDate date = BuildDate();
    std::wstring text = QLocale().toString(date, QLocale::ShortFormat).left(63).toStdWString();
    plat::SharedLibrary mui;
    if (mui.load(ProgramFolder() / "ORVELMUIDLL.so")) {
        using Convert = int (*)(int, int, int, int, wchar_t*);
        if (auto convert = mui.function<Convert>("OrvelconvertLocaleDateW")) {
            wchar_t buffer[64] = {};
            convert(date.year(), date.month(), date.day(), 64, buffer);
            buffer[63] = L'\0';
            text = buffer;
        }
    }
    return text;
}

std::wstring VersionText()
{
    const std::wstring version = FileVersion();
    if (version.empty())
        return {};
    return (version + L" (" + BuildDateText() + L")").substr(0, 259);
}

CLumoAbout::CLumoAbout(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("650"));
    setModal(true);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("651"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    const QFontMetrics m(font());
    ok->resize(50 * std::max(1, m.averageCharWidth()) / 4, 14 * m.height() / 8);

    PrepareDialog(this, 650, kAboutFonts);
    setWindowTitle(QString::fromStdWString(LoadString(102)));
    m_rtl = layoutDirection() == Qt::RightToLeft;
    setFixedSize(356, 355);
    const QWidget* over = owner ? owner->window() : nullptr;
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 356, 355);
    QRect placed(QPoint(0, 0), size());
    placed.moveCenter(over && over->isVisible() ? over->geometry().center() : area.center());
    placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width())));
    placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height())));
    move(placed.topLeft());
    const int w = width(), h = height();
    ok->move(w / 2 - ok->width() / 2, h - 42);
    picture->setGeometry(0, 0, w, h);
    ok->raise();

    std::wstring format = LoadString(104);
    const std::size_t at = format.find(L"%s");
    if (at != std::wstring::npos)
        format.replace(at, 2, VersionText());
    m_text = QString::fromStdWString(format + L"\n" + LegalCopyright());
    Paint();
}

void CLumoAbout::Paint()
{
    const int w = width(), h = height();
    QPixmap face(w, h);
    face.fill(Qt::transparent);
    QPainter g(&face);
    g.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient gradient(0, 0, 0, h);
    gradient.setColorAt(0, QColor(0xD8, 0xD8, 0xD8));
    gradient.setColorAt(1, QColor(0xFA, 0xFA, 0xFA));
    g.fillRect(face.rect(), gradient);
    g.drawPixmap(5, 10, Picture(650));
    g.drawPixmap(180, 59, Picture(651));
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    g.setFont(f);
    g.setPen(QColor(0x80, 0x80, 0x80));
    g.setLayoutDirection(m_rtl ? Qt::RightToLeft : Qt::LeftToRight);
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setTextDirection(m_rtl ? Qt::RightToLeft : Qt::LeftToRight);
    g.drawText(QRectF(12, 192, w - 24, h - 192), m_text, option);
    g.end();
    static_cast<QLabel*>(findChild<QWidget*>(QStringLiteral("651")))->setPixmap(face);
}

int CLumoAbout::DoModal()
{
    DialogHook<CLumoAbout>::Run(*this);
    return 0;
}

int AskUser(QWidget* owner, DWORD ownerId, const std::wstring& text, unsigned type)
{
    ComPtr<IDispatch> service;
    if (SUCCEEDED(CoCreateInstance(lumora::CLSID_MessageService, nullptr, CLSCTX_INPROC_SERVER, service))) {
        // The service may write its answer through the reference: it gets a place of its own.
        LONG answered = 0;
        VARIANT result;
        if (SUCCEEDED(plat::com::invokeByName(service.get(), L"DoMessage",
                                              {VARIANT(static_cast<LONG>(ownerId)), VARIANT(text),
                                               VARIANT::fromUI4(type), VARIANT::byRef(VT_I4, &answered)},
                                              &result)))
            return result.vt == VT_UI4 ? static_cast<int>(result.ulVal) : static_cast<int>(result.lVal);
    }
    QVRMessageBox box(owner, ProductName(), text, type, L"");
    return box.DoModal();
}

} // namespace lumo
