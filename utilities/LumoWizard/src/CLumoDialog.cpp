#include "CLumoDialog.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionFocusRect>

#include <filesystem>

#include "CAxDialogTool.h"
#include "LumoFrame.h"
#include "LumoText.h"
#include "launch/ProgramLaunch.h"
#include "plat/registry.h"

namespace lumo {

namespace {

constexpr int kFirst = 2051, kLast = 2056;

// A function's button: its background when pressed or hot, its picture and its label.
class HomeButton : public QPushButton {
public:
    HomeButton(QWidget* parent, int id, const CAxDialogTool* tool)
        : QPushButton(parent), m_id(id), m_tool(tool)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPixmap buffer(size());
        buffer.fill(palette().color(QPalette::Button));
        {
            QPainter g(&buffer);
            g.setRenderHint(QPainter::Antialiasing);
            const bool pressed = isDown();
            if (pressed && hasFocus())
                g.drawPixmap(rect(), Picture(206));
            else if (m_tool && m_tool->Hot() == this && QWidget::mouseGrabber() != this)
                g.drawPixmap(rect(), Picture(207));
            const int normal = 208 + 2 * (m_id - kFirst);
            const QPixmap picture = Picture(isEnabled() ? normal : normal + 1);
            QPoint at(static_cast<int>((width() - picture.width()) * 0.5), static_cast<int>((height() - picture.height()) * 0.125));
            if (pressed)
                at += QPoint(1, 1);
            g.drawPixmap(at, picture);
            QFont f = font();
            f.setPointSize(10);
            f.setWeight(QFont::Bold);
            g.setFont(f);
            g.setPen(!isEnabled() ? QColor(0xA0, 0xA0, 0xA0) : (hasFocus() && pressed ? Qt::white : Qt::black));
            g.drawText(QRect(0, at.y() + picture.height(), width(), height() - at.y() - picture.height()),
                       Qt::AlignHCenter | Qt::AlignTop, QString::fromStdWString(LoadString(static_cast<UINT>(normal))));
            if (hasFocus()) {
                QStyleOptionFocusRect focus;
                focus.initFrom(this);
                focus.rect = rect().adjusted(4, 4, -4, -4);
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &g, this);
            }
        }
        QPainter(this).drawPixmap(0, 0, buffer);
    }

private:
    int m_id;
    QPointer<const CAxDialogTool> m_tool;
};

} // namespace

// The page's window: it keeps the buttons centred as it grows.
class HomeWindow : public QWidget {
public:
    HomeWindow(QWidget* parent, CLumoDialog* page) : QWidget(parent), m_page(page) {}
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        m_page->Place();
    }
    CLumoDialog* m_page;
};

CLumoDialog::~CLumoDialog()
{
    delete m_window.data();
}

HRESULT CLumoDialog::SetSite(IUnknown* site)
{
    m_site = nullptr;
    delete m_window.data();
    m_layout.clear();
    if (!site)
        return S_OK;
    m_site = site;
    ComPtr<IOleWindow> frame;
    HWND parent = 0;
    if (FAILED(site->QueryInterface(IOleWindow::iid, frame.putVoid())) || FAILED(frame->GetWindow(&parent)) || !parent)
        return E_FAIL;
    auto* parentWidget = plat::com::widgetOf<QWidget>(parent);
    auto* w = new HomeWindow(parentWidget, this);
    w->setObjectName(QStringLiteral("103"));
    auto* tool = new CAxDialogTool(
        w, [this](int id) { return TipText(id); }, [this](int id) { FollowTipLink(id); });
    m_tool = tool;
    const char* texts[] = {"Quick\nScan", "Scan", "SNS\nUpload", "E-Book\nConversion", "Send\nFax", "Configuration"};
    const int at[][2] = {{48, 28}, {186, 28}, {324, 28}, {48, 161}, {186, 161}, {324, 161}};
    for (int i = 0; i < 6; ++i) {
        auto* b = new HomeButton(w, kFirst + i, tool);
        b->setObjectName(QString::number(kFirst + i));
        b->setText(QString::fromUtf8(texts[i]));
        b->setGeometry(DialogRect(w->font(), at[i][0], at[i][1], 118, 106));
        const int id = kFirst + i;
        QObject::connect(b, &QPushButton::clicked, w, [this, id] { Clicked(id); });
    }
    PrepareDialog(w, 103, kHomeFonts);
    m_window = w;
    m_area = parentWidget->rect();
    for (QObject* child : w->children())
        if (auto* b = qobject_cast<QPushButton*>(child))
            m_layout.emplace_back(b, b->geometry());
    w->setGeometry(m_area);
    w->hide();
    RefreshButtons();
    return S_OK;
}

HRESULT CLumoDialog::GetSite(REFIID riid, void** site)
{
    if (!site)
        return E_POINTER;
    *site = nullptr;
    return m_site ? m_site->QueryInterface(riid, site) : E_FAIL;
}

HRESULT CLumoDialog::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID{};
    return S_OK;
}

HRESULT CLumoDialog::Load(IPropertyBag* bag, IErrorLog*)
{
    if (bag) {
        ComPtr<IPersist> persist;
        CLSID clsid{};
        if (SUCCEEDED(bag->QueryInterface(IPersist::iid, persist.putVoid())) && SUCCEEDED(persist->GetClassID(&clsid))) {
            if (clsid == lumora::CLSID_ScanEngine && !m_scan)
                m_scan = bag;
            else if (clsid == lumora::CLSID_SendEngine && !m_send)
                m_send = bag;
        }
    } else {
        m_scan = nullptr;
        m_send = nullptr;
    }
    RefreshButtons();
    return S_OK;
}

HRESULT CLumoDialog::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = plat::com::handleOf(m_window.data());
    return m_window ? S_OK : E_FAIL;
}

bool CLumoDialog::Flag(const ComPtr<IPropertyBag>& engine, const wchar_t* key) const
{
    VARIANT v;
    return engine && SUCCEEDED(engine->Read(key, &v, nullptr)) && v.vt == VT_BOOL && v.boolVal == VARIANT_TRUE;
}

bool CLumoDialog::SenderPresent() const
{
    std::error_code ec;
    return std::filesystem::exists(ProgramFolder() / "LumoSender.dll", ec);
}

bool CLumoDialog::BrowserRecent() const
{
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer\\", KEY_READ) != ERROR_SUCCESS)
        return true;
    const auto version = key.getString(L"Version");
    if (!version)
        return true;
    const std::wstring major = version->substr(0, std::min<std::size_t>(version->find(L'.'), 260));
    if (major.empty())
        return true;
    wchar_t* end = nullptr;
    const long n = std::wcstol(major.c_str(), &end, 10);
    return n > 6;
}

bool CLumoDialog::SnsAvailable() const
{
    const bool sender = SenderPresent();
    auto write = [this](bool on) {
        if (m_scan) {
            VARIANT v(static_cast<LONG>(on ? 1 : 0));
            m_scan->Write(L"save.sns.enable", &v);
        }
    };
    write(sender);
    if (!sender)
        return false;
    const bool browser = BrowserRecent();
    write(browser);
    return browser;
}

HRESULT CLumoDialog::QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text)
{
    if (!group || *group != lumora::kCommandGroup)
        return OLECMDERR_E_UNKNOWNGROUP;
    if (!commands)
        return E_POINTER;
    if (text) {
        if (count != 1 || text->cwBuf == 0 || !text->rgwz ||
            (text->cmdtextf != OLECMDTEXTF_NAME && text->cmdtextf != OLECMDTEXTF_STATUS))
            return E_UNEXPECTED;
        std::wstring answer;
        if (commands[0].cmdID == 2004)
            answer = text->cmdtextf == OLECMDTEXTF_NAME ? LoadString(101) : std::wstring(1, wchar_t(2012));
        text->rgwz[0] = L'\0';
        text->cwActual = 0;
        plat::com::setCommandText(text, answer);
    }
    const bool ready = Flag(m_scan, L"scan.init");
    for (ULONG i = 0; i < count; ++i) {
        DWORD& f = commands[i].cmdf;
        switch (commands[i].cmdID) {
        case 2001: case 2005: case 2006: case 2010:
            f = OLECMDF_SUPPORTED | OLECMDF_INVISIBLE;
            break;
        case 2002: case 2003: case 2004: case 2007: case 2008: case 2054: case 2056:
            f = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
            break;
        case 2009:
            f = OLECMDF_SUPPORTED | OLECMDF_LATCHED | (ready ? OLECMDF_ENABLED : 0);
            break;
        case 2051: case 2052:
            f = OLECMDF_SUPPORTED | (ready ? OLECMDF_ENABLED : 0);
            break;
        case 2053:
            f = OLECMDF_SUPPORTED | (SnsAvailable() ? OLECMDF_ENABLED : 0);
            break;
        case 2055:
            f = OLECMDF_SUPPORTED | (Flag(m_send, L"send.init") ? OLECMDF_ENABLED : 0);
            break;
        default:
            break;
        }
    }
    return S_OK;
}

HRESULT CLumoDialog::Exec(const GUID* group, DWORD id, DWORD option, VARIANT* input, VARIANT* output)
{
    OLECMD command{id, 0};
    if (FAILED(QueryStatus(group, 1, &command, nullptr)) || !(command.cmdf & OLECMDF_SUPPORTED))
        return OLECMDERR_E_NOTSUPPORTED;
    if (!(command.cmdf & OLECMDF_ENABLED))
        return OLECMDERR_E_DISABLED;
    if (id < kFirst || id > kLast)
        return OLECMDERR_E_NOTSUPPORTED;
    ComPtr<IOleCommandTarget> site;
    if (!m_site || FAILED(m_site->QueryInterface(IOleCommandTarget::iid, site.putVoid())))
        return E_FAIL;
    return site->Exec(group, id, option, input, output);
}

HRESULT CLumoDialog::Notify(GUID component, BSTR key, VARIANT*)
{
    if (component != lumora::kScanComponent || key.str() != L"scan.name")
        return E_INVALIDARG;
    RefreshButtons();
    return S_OK;
}

HRESULT CLumoDialog::Update(DWORD, DWORD flags, DWORD)
{
    if (flags == 1)
        RefreshButtons();
    return S_OK;
}

void CLumoDialog::RefreshButtons()
{
    if (!m_window)
        return;
    OLECMD commands[6];
    for (int i = 0; i < 6; ++i)
        commands[i].cmdID = static_cast<ULONG>(kFirst + i);
    if (FAILED(QueryStatus(&lumora::kCommandGroup, 6, commands, nullptr)))
        return;
    for (const OLECMD& c : commands)
        if (c.cmdf & OLECMDF_SUPPORTED)
            if (QWidget* b = m_window->findChild<QWidget*>(QString::number(c.cmdID)))
                b->setEnabled((c.cmdf & OLECMDF_ENABLED) && m_window->isEnabled());
}

void CLumoDialog::Place()
{
    if (!m_window)
        return;
    const int dx = std::max(0, m_window->width() - m_area.width()) / 2;
    const int dy = std::max(0, m_window->height() - m_area.height()) / 2;
    for (const auto& [w, r] : m_layout)
        w->move(r.topLeft() + QPoint(dx, dy));
}

void CLumoDialog::Clicked(int id)
{
    if (m_scan) {
        VARIANT off(static_cast<LONG>(0));
        m_scan->Write(L"base.tool", &off);
    }
    Exec(&lumora::kCommandGroup, static_cast<DWORD>(id), 0, nullptr, nullptr);
}

std::wstring CLumoDialog::TipText(int id) const
{
    QWidget* b = m_window ? m_window->findChild<QWidget*>(QString::number(id)) : nullptr;
    const bool disabled = b && !b->isEnabled();
    if (disabled && (id == 2051 || id == 2052))
        return LoadString(3051);
    if (disabled && id == 2053)
        return LoadString(BrowserRecent() ? 3056 : 3057);
    if (disabled && id == 2055)
        return LoadString(3060);
    return LoadString(static_cast<UINT>(id));
}

bool CLumoDialog::FollowTipLink(int id) const
{
    if (id != 2053)
        return false;
    // The installer by its path, not split at blanks.
    return ProgramLaunch::Start(ProgramFolder() / "LumoSenderInstall.exe", {}, {});
}

} // namespace lumo
