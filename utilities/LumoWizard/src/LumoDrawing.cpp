// What the wizard draws itself: the header's logo or breadcrumb, the status strip's connection and
// scanner name, on the theme service's face colour.
#include "CLumoWizard.h"

#include <QPainter>

#include "plat/com_dispatch.h"

namespace lumo {
namespace {

const QColor kTextDark = FromColorRef(0x5A5A5A);
const QColor kTextLight = FromColorRef(0x8C8C8C);
const QColor kTextDisabled = FromColorRef(0xA0A0A0);
constexpr DWORD kControlIds = 0x80000000u;

std::optional<QString> readText(IUnknown* object, const wchar_t* key)
{
    ComPtr<IPropertyBag> bag;
    if (!object || FAILED(object->QueryInterface(IPropertyBag::iid, bag.putVoid())))
        return std::nullopt;
    VARIANT value;
    if (FAILED(bag->Read(key, &value, nullptr)) || value.vt != VT_BSTR)
        return std::nullopt;
    return QString::fromStdWString(value.bstrVal.str());
}

} // namespace

DWORD CLumoWizard::WindowId(QWidget* w) const
{
    if (w == this)
        return static_cast<DWORD>(Handle());
    if (w && w->parentWidget() == this && !w->objectName().isEmpty())
        return kControlIds | w->objectName().toUInt();
    return 0;
}

QWidget* CLumoWizard::WindowFromId(DWORD id) const
{
    if (id != 0 && id == static_cast<DWORD>(Handle()))
        return const_cast<CLumoWizard*>(this);
    if (!(id & kControlIds))
        return nullptr;
    return findChild<QWidget*>(QString::number(id & ~kControlIds), Qt::FindDirectChildrenOnly);
}

void CLumoWizard::CreateThemeService()
{
    m_theme = nullptr;
    ComPtr<IDispatch> theme;
    if (FAILED(CoCreateInstance(lumora::CLSID_ThemeService, nullptr, CLSCTX_ALL, theme)))
        return;
    const DWORD window = WindowId(this);
    if (FAILED(plat::com::invokeByName(theme.get(), L"Window", {VARIANT::fromUI4(window)})))
        return;
    m_theme = theme;
    const std::pair<int, ULONG> themed[] = {{0, 1}, {2004, 0}, {2005, 1}, {2006, 2}};
    for (const auto& [id, index] : themed) {
        const DWORD target = id == 0 ? window : WindowId(findChild<QWidget*>(QString::number(id)));
        plat::com::invokeByName(theme.get(), L"Themes", {VARIANT::fromUI4(target), VARIANT::fromUI4(index)});
    }
}

QColor CLumoWizard::FaceColour() const
{
    VARIANT colour;
    if (m_theme &&
        SUCCEEDED(plat::com::invokeByName(m_theme.get(), L"Colors",
                                          {VARIANT::fromUI4(WindowId(const_cast<CLumoWizard*>(this))), VARIANT::fromUI4(15)},
                                          &colour)) &&
        (colour.vt == VT_UI4 || colour.vt == VT_I4))
        return FromColorRef(colour.vt == VT_UI4 ? colour.ulVal : static_cast<ULONG>(colour.lVal));
    return palette().color(QPalette::Button);
}

QFont CLumoWizard::TextFont(QWidget* control, int points, int weight) const
{
    QFont f = control->font();
    f.setPointSize(points);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString CLumoWizard::FunctionLabel() const
{
    if (m_pages.size() < 2)
        return {};
    return readText(m_pages[1].get(), L"base.label").value_or(QString());
}

std::vector<HeaderText> CLumoWizard::HeaderTexts() const
{
    std::vector<HeaderText> out;
    for (std::size_t i = 1; i < m_pages.size(); ++i) {
        std::optional<QString> title = readText(m_pages[i].get(), L"base.title");
        if (!title)
            continue;
        if (i + 1 == m_pages.size())
            out.push_back({*title, 9, true, kTextDark});
        else
            out.push_back({*title + QStringLiteral(" > "), 9, false, kTextLight});
    }
    return out;
}

void CLumoWizard::DrawHeader(QPainter& g, const QRect& r)
{
    QWidget* control = findChild<QWidget*>(QStringLiteral("2007"), Qt::FindDirectChildrenOnly);
    g.fillRect(r, FaceColour());
    int x = r.left();
    if (m_pages.size() <= 1) {
        const QPixmap logo = Picture(204);
        g.drawPixmap(x + 15, r.top() + (r.height() - logo.height()) / 2, logo);
        return;
    }
    x += 10;
    const QString label = FunctionLabel();
    if (!label.isEmpty()) {
        const QFont f = TextFont(control, 10, 700);
        g.setFont(f);
        g.setPen(kTextDark);
        g.drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   label);
        x += QFontMetrics(f).horizontalAdvance(label) + 10;
        const QPixmap separator = Picture(203);
        g.drawPixmap(x, r.top() + (r.height() - separator.height()) / 2, separator);
        x += 12;
    }
    for (const HeaderText& t : HeaderTexts()) {
        const QFont f = TextFont(control, t.points, t.bold ? 700 : 400);
        const QFontMetrics m(f);
        const QString shown = CutAtWord(t.text, m, std::max(0, r.right() - x));
        g.setFont(f);
        g.setPen(t.colour);
        g.drawText(QRect(x, r.top(), std::max(0, r.right() - x), r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        x += m.horizontalAdvance(shown);
    }
}

void CLumoWizard::DrawStatus(QPainter& g, const QRect& r)
{
    QWidget* control = findChild<QWidget*>(QStringLiteral("2009"), Qt::FindDirectChildrenOnly);
    g.fillRect(r, FaceColour());
    OLECMD status{2009, 0};
    if (FAILED(QueryStatus(&lumora::kCommandGroup, 1, &status, nullptr)))
        return;
    const bool enabled = status.cmdf & OLECMDF_ENABLED;
    int x = r.left();
    if (status.cmdf & OLECMDF_LATCHED) {
        x += 15;
        const QPixmap icon = Picture(enabled ? 226 : 227);
        if (!icon.isNull()) {
            g.drawPixmap(x, r.top() + (r.height() - 18) / 2, icon);
            x += 23;
        }
    } else {
        x += 20;
    }
    VARIANT name;
    if (!m_scanEngine || FAILED(m_scanEngine->Read(L"scan.name", &name, nullptr)) || name.vt != VT_BSTR)
        return;
    const QFont f = TextFont(control, 9, 400);
    g.setFont(f);
    g.setPen(enabled ? kTextDark : kTextDisabled);
    const QString text = QString::fromStdWString(name.bstrVal.str());
    const int width = std::max(0, r.right() - x);
    g.drawText(QRect(x, r.top(), width, r.height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(f).elidedText(text, Qt::ElideRight, width));
}

} // namespace lumo
