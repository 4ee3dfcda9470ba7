// The wizard's page stack and its commands: what the frame shows is what the top page answers, and
// every button and page move goes through Exec in the wizard's command group.
#include "CLumoWizard.h"

#include "CLumoAbout.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include <cwchar>

namespace lumo {
namespace {

constexpr ULONG kHome = 2001, kInfo = 2002, kHelp = 2003, kFunc1 = 2004, kFunc3 = 2006, kStatus = 2009;
constexpr ULONG kHomeLater = 2011, kSearch = 2012, kBack = 2013, kNext = 2014, kLast = 2017;
constexpr ULONG kFirstFunction = 2051, kLastFunction = 2056, kEngineSearch = 2204;

bool routedToPage(ULONG id)
{
    return (id >= kHome && id <= kFunc3) || id == kStatus;
}
bool ownCommand(ULONG id)
{
    return (id >= kHomeLater && id <= kLast) || (id >= kFirstFunction && id <= kLastFunction);
}

HRESULT writeStyle(IUnknown* page, const std::wstring& style)
{
    ComPtr<IPropertyBag> bag;
    if (FAILED(page->QueryInterface(IPropertyBag::iid, bag.putVoid())))
        return S_FALSE;
    VARIANT value = VARIANT::fromUI4(static_cast<ULONG>(std::wcstoul(style.c_str(), nullptr, 10)));
    return bag->Write(L"base.style", &value);
}

HRESULT load(IUnknown* page, IPropertyBag* engine)
{
    ComPtr<IPersistPropertyBag> persist;
    if (FAILED(page->QueryInterface(IPersistPropertyBag::iid, persist.putVoid())))
        return E_NOINTERFACE;
    return persist->Load(engine, nullptr);
}

QWidget* windowOf(IUnknown* page)
{
    ComPtr<IOleWindow> window;
    HWND handle = 0;
    if (FAILED(page->QueryInterface(IOleWindow::iid, window.putVoid())) || FAILED(window->GetWindow(&handle)))
        return nullptr;
    return plat::com::widgetOf<QWidget>(handle);
}

// The strings of an array, in order; empty for anything else.
std::vector<std::wstring> strings(const VARIANT* input)
{
    std::vector<std::wstring> out;
    if (!input || !(input->vt & VT_ARRAY) || !input->parray)
        return out;
    for (const VARIANT& item : input->parray->items())
        if (item.vt == VT_BSTR)
            out.push_back(item.bstrVal.str());
        else
            return {};
    return out;
}

} // namespace

std::array<FunctionRow, 6>& FunctionTable()
{
    static std::array<FunctionRow, 6> table = {{
        {{{L"{35A982C8-AAF3-4eb4-895D-3AA844877ABE}", L"0"}}},
        {{{L"{B2956673-04C3-4620-932D-E9D5E5B03185}", L"1"}}},
        {{{L"{B2956673-04C3-4620-932D-E9D5E5B03185}", L"2"}}},
        {{{L"{B2956673-04C3-4620-932D-E9D5E5B03185}", L"3"}}},
        {{{L"{ABD68542-0B5D-4444-A32C-6AB299A303F9}", L"6"}}},
        {{{L"{0B2E350F-B9EC-450e-9DDA-2E1B53C92103}", L"0"}}},
    }};
    return table;
}

HRESULT CLumoWizard::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (riid == IUnknown::iid || riid == IOleCommandTarget::iid)
        *object = static_cast<IOleCommandTarget*>(this);
    else if (riid == IServiceProvider::iid)
        *object = static_cast<IServiceProvider*>(this);
    else if (riid == IOleWindow::iid)
        *object = static_cast<IOleWindow*>(this);
    else if (riid == ILumoNotify::iid)
        *object = static_cast<ILumoNotify*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CLumoWizard::AddRef()
{
    return ++m_refs;
}

ULONG CLumoWizard::Release()
{
    return --m_refs;
}

HRESULT CLumoWizard::QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text)
{
    if (!group || *group != lumora::kCommandGroup)
        return OLECMDERR_E_UNKNOWNGROUP;
    if (!commands)
        return E_POINTER;
    ComPtr<IOleCommandTarget> top;
    if (!m_pages.empty())
        m_pages.back().as(top);
    if (text) {
        if (count != 1 || text->cwBuf == 0 || !text->rgwz ||
            (text->cmdtextf != OLECMDTEXTF_NAME && text->cmdtextf != OLECMDTEXTF_STATUS))
            return E_UNEXPECTED;
        text->rgwz[0] = L'\0';
        text->cwActual = 0;
        if (top) {
            OLECMD asked = commands[0];
            top->QueryStatus(group, 1, &asked, text);
        }
    }
    for (ULONG i = 0; i < count; ++i) {
        const ULONG id = commands[i].cmdID;
        if (routedToPage(id)) {
            if (!top)
                return OLECMDERR_E_NOTSUPPORTED;
            top->QueryStatus(group, 1, &commands[i], nullptr);
        } else if (ownCommand(id)) {
            commands[i].cmdf = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
        }
    }
    return S_OK;
}

HRESULT CLumoWizard::Exec(const GUID* group, DWORD id, DWORD, VARIANT* input, VARIANT*)
{
    if (!group || *group != lumora::kCommandGroup)
        return OLECMDERR_E_UNKNOWNGROUP;
    OLECMD command{id, 0};
    wchar_t buffer[2] = {};
    OLECMDTEXT status{OLECMDTEXTF_STATUS, 0, 2, buffer};
    if (FAILED(QueryStatus(group, 1, &command, &status)) || !(command.cmdf & OLECMDF_SUPPORTED))
        return OLECMDERR_E_NOTSUPPORTED;
    if (!(command.cmdf & OLECMDF_ENABLED))
        return OLECMDERR_E_DISABLED;
    const DWORD fallback = status.cwActual > 0 ? static_cast<DWORD>(buffer[0]) : 0;

    if (id >= kFirstFunction && id <= kLastFunction)
        return OpenFunction(static_cast<int>(id - kFirstFunction));
    switch (id) {
    case kNext:
        return Next(input);
    case kBack:
        if (m_pages.size() > 1)
            TakeTopPageOff();
        return Update(static_cast<DWORD>(Handle()), 1, 0);
    case kHome:
        GoHome();
        return S_OK;
    case kHomeLater:
        plat::postMessage(Handle(), m_homeMessage, 0, 0);
        return S_OK;
    case kSearch:
        return Search(group);
    case kHelp:
        if (m_pages.size() > 1 && SUCCEEDED(OfferToTopPage(group, id)))
            return S_OK;
        OpenHelp();
        return S_OK;
    case kInfo:
        ShowAbout();
        return S_OK;
    default:
        break;
    }
    if (id >= kFunc1 && id <= kFunc3) {
        if (m_pages.size() > 1 && SUCCEEDED(OfferToTopPage(group, id)))
            return S_OK;
        // A fallback naming the button itself would only come back here.
        if (fallback == 0 || fallback == id)
            return S_OK;
        return Exec(group, fallback, 0, nullptr, nullptr);
    }
    return OLECMDERR_E_NOTSUPPORTED;
}

HRESULT CLumoWizard::OfferToTopPage(const GUID* group, DWORD id)
{
    ComPtr<IOleCommandTarget> top;
    if (m_pages.empty() || FAILED(m_pages.back().as(top)))
        return E_NOINTERFACE;
    return top->Exec(group, id, 0, nullptr, nullptr);
}

HRESULT CLumoWizard::Search(const GUID* group)
{
    ComPtr<IOleCommandTarget> engine;
    if (!m_scanEngine || FAILED(m_scanEngine.as(engine)))
        return E_NOINTERFACE;
    return engine->Exec(group, kEngineSearch, 0, nullptr, nullptr);
}

HRESULT CLumoWizard::QueryService(REFGUID service, REFIID riid, void** object)
{
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (service != lumora::CLSID_ThemeService || !m_theme)
        return E_NOINTERFACE;
    return m_theme->QueryInterface(riid, object);
}

HRESULT CLumoWizard::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = plat::com::handleOf(m_area);
    return S_OK;
}

void CLumoWizard::SetEngines(ComPtr<IPropertyBag> scan, ComPtr<IPropertyBag> send)
{
    m_scanEngine = std::move(scan);
    m_sendEngine = std::move(send);
}

HRESULT CLumoWizard::PushHomePage(ComPtr<IObjectWithSite> home)
{
    if (!home)
        return E_POINTER;
    const HRESULT hr = home->SetSite(static_cast<IOleCommandTarget*>(this));
    if (FAILED(hr))
        return hr;
    if (m_scanEngine)
        load(home.get(), m_scanEngine.get());
    if (m_sendEngine)
        load(home.get(), m_sendEngine.get());
    m_pages.push_back(std::move(home));
    m_row = -1;
    m_position = -1;
    return Update(static_cast<DWORD>(Handle()), 1, 0);
}

HRESULT CLumoWizard::PushPage(const std::wstring& clsid, const std::wstring& style, IPropertyBag* engine)
{
    CLSID id{};
    const HRESULT hr = CLSIDFromString(clsid.c_str(), &id);
    if (FAILED(hr))
        return hr;
    return PushPage(id, style, engine);
}

HRESULT CLumoWizard::PushPage(const CLSID& clsid, const std::wstring& style, IPropertyBag* engine)
{
    ComPtr<IObjectWithSite> page;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, page);
    if (FAILED(hr))
        return hr;
    writeStyle(page.get(), style);
    hr = page->SetSite(static_cast<IOleCommandTarget*>(this));
    if (FAILED(hr))
        return hr;
    load(page.get(), engine);
    m_pages.push_back(std::move(page));
    return S_OK;
}

HRESULT CLumoWizard::OpenFunction(int row)
{
    m_row = row;
    m_position = 0;
    const FunctionPair first = FunctionTable()[static_cast<std::size_t>(row)][0];
    IPropertyBag* engine = m_scanEngine.get();
    if (row == static_cast<int>(2055 - kFirstFunction)) {
        if (m_scanEngine && m_sendEngine) {
            VARIANT temp;
            if (SUCCEEDED(m_scanEngine->Read(L"scan.temp", &temp, nullptr)))
                m_sendEngine->Write(L"scan.temp", &temp);
        }
        engine = m_sendEngine.get();
    }
    const HRESULT hr = PushPage(first.clsid, first.style, engine);
    if (FAILED(hr)) {
        m_row = -1;
        m_position = -1;
        return hr;
    }
    m_position = 0;
    return Update(static_cast<DWORD>(Handle()), 1, 0);
}

HRESULT CLumoWizard::Next(VARIANT* input)
{
    const std::vector<std::wstring> given = strings(input);
    if (!given.empty() && m_row >= 0) {
        FunctionRow& row = FunctionTable()[static_cast<std::size_t>(m_row)];
        for (std::size_t i = 0; i < given.size() && i < 8; ++i)
            (i % 2 == 0 ? row[1 + i / 2].clsid : row[1 + i / 2].style) = given[i];
    }
    if (m_row < 0 || m_position + 1 > 4)
        return S_OK;
    const FunctionPair& next = FunctionTable()[static_cast<std::size_t>(m_row)][static_cast<std::size_t>(m_position + 1)];
    const HRESULT hr = PushPage(next.clsid, next.style, m_scanEngine.get());
    if (FAILED(hr))
        return hr;
    ++m_position;
    return Update(static_cast<DWORD>(Handle()), 1, 0);
}

void CLumoWizard::TakeTopPageOff()
{
    ComPtr<IObjectWithSite> page = m_pages.back();
    load(page.get(), nullptr);
    page->SetSite(nullptr);
    m_pages.pop_back();
    --m_position;
}

void CLumoWizard::GoHome()
{
    while (m_pages.size() > 1)
        TakeTopPageOff();
    Update(static_cast<DWORD>(Handle()), 1, 0);
}

void CLumoWizard::ShutDownPages()
{
    while (!m_pages.empty())
        TakeTopPageOff();
    m_row = -1;
    m_position = -1;
}

bool CLumoWizard::HandleWindowMessage(UINT message, plat::WPARAM, plat::LPARAM, plat::LRESULT& result)
{
    if (message == 0)
        return false;
    if (message == m_homeMessage)
        GoHome();
    else if (message == m_capsMessage)
        FetchCapabilities();
    else
        return false;
    result = 0;
    return true;
}

HRESULT CLumoWizard::Update(DWORD window, DWORD flags, DWORD value)
{
    if (flags & 4)
        Next(nullptr);
    if (!(flags & 3))
        return S_OK;
    if (flags == 1) {
        for (std::size_t i = 0; i < m_pages.size(); ++i) {
            QWidget* w = windowOf(m_pages[i].get());
            if (!w)
                continue;
            const bool top = i + 1 == m_pages.size();
            if (!top && !w->isHidden()) {
                if (!isAncestorOf(QApplication::focusWidget()) && QApplication::focusWidget() != this) {
                    activateWindow();
                    setFocus();
                }
                w->setEnabled(false);
                w->hide();
            } else if (top && w->isHidden()) {
                w->setEnabled(true);
                w->setGeometry(m_area->rect());
                w->show();
            }
            if (ComPtr<ILumoNotify> notify = m_pages[i].as<ILumoNotify>())
                notify->Update(window, 1, value);
        }
    }
    RefreshControls();
    return S_OK;
}

// Each control of a command that the wizard or its top page answers follows that answer.
void CLumoWizard::RefreshControls()
{
    for (ULONG id = kHome; id <= kLast; ++id) {
        OLECMD command{id, 0};
        wchar_t name[260] = {};
        OLECMDTEXT text{OLECMDTEXTF_NAME, 0, 260, name};
        if (FAILED(QueryStatus(&lumora::kCommandGroup, 1, &command, &text)))
            continue;
        // The header and the progress bar follow the top page when it answers for them (the home page
        // hides the bar); no answer leaves them as they are.
        if (id == 2007 || id == 2010) {
            if (!m_pages.empty()) {
                OLECMD asked{id, 0};
                if (ComPtr<IOleCommandTarget> top = m_pages.back().as<IOleCommandTarget>())
                    top->QueryStatus(&lumora::kCommandGroup, 1, &asked, nullptr);
                command.cmdf = asked.cmdf;
            }
            if (command.cmdf == 0)
                continue;
        } else if (!routedToPage(id) && !ownCommand(id)) {
            continue;
        }
        QWidget* control = findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
        if (!control)
            continue;
        if (!(command.cmdf & OLECMDF_SUPPORTED) || (command.cmdf & OLECMDF_INVISIBLE)) {
            control->hide();
            continue;
        }
        if (text.cwActual > 0) {
            const QString label = QString::fromWCharArray(name, static_cast<int>(text.cwActual));
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                button->setText(label);
            else if (auto* static_ = qobject_cast<QLabel*>(control))
                static_->setText(label);
        }
        control->show();
        if (command.cmdf & OLECMDF_ENABLED) {
            control->setEnabled(true);
            if (command.cmdf & OLECMDF_NINCHED)
                control->setFocus(Qt::OtherFocusReason);
        } else {
            QWidget* focus = QApplication::focusWidget();
            if (focus == control || focus == nullptr)
                setFocus();
            control->setEnabled(false);
        }
    }
    for (const char* id : {"2007", "2009"})
        if (QWidget* w = findChild<QWidget*>(id, Qt::FindDirectChildrenOnly))
            w->update();
}

void CLumoWizard::ShowAbout()
{
    CLumoAbout about(this);
    about.DoModal();
}

} // namespace lumo
