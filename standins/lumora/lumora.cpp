#include "lumora/standins.h"

#include "plat/com_dispatch.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace lumora::standin {
namespace {

struct PageClass {
    CLSID clsid;
    const wchar_t* name;
};
const PageClass kPages[] = {{CLSID_QuickScanPage, L"QuickScan"},
                            {CLSID_ScanPage, L"Scan"},
                            {CLSID_SendFaxPage, L"SendFax"},
                            {CLSID_ConfigurationPage, L"Configuration"}};

std::map<CLSID, PageAnswers>& answers()
{
    static std::map<CLSID, PageAnswers> a;
    return a;
}
class EngineCore;
struct MadeEngine {
    ComPtr<IPropertyBag> bag;
    EngineCore* core = nullptr;
};
std::map<CLSID, MadeEngine>& engines()
{
    static std::map<CLSID, MadeEngine> e;
    return e;
}
void record(const std::wstring& who, const std::wstring& call)
{
    Calls().push_back(who + L" " + call);
}

std::wstring nameOfEngine(IUnknown* bag)
{
    ComPtr<IPersist> persist;
    CLSID clsid{};
    if (!bag || FAILED(bag->QueryInterface(IPersist::iid, persist.putVoid())) || FAILED(persist->GetClassID(&clsid)))
        return L"other";
    if (clsid == CLSID_ScanEngine)
        return L"scan";
    if (clsid == CLSID_SendEngine)
        return L"send";
    return L"other";
}

// The values, the names' enumeration and the sinks of an engine.
class EngineCore {
public:
    explicit EngineCore(CLSID clsid, const wchar_t* name) : clsid_(clsid), name_(name) {}

    HRESULT read(const wchar_t* key, VARIANT* value)
    {
        if (!key || !value)
            return E_POINTER;
        auto it = values_.find(key);
        if (it == values_.end())
            return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
    HRESULT write(const wchar_t* key, VARIANT* value)
    {
        if (!key || !value)
            return E_POINTER;
        values_[key] = *value;
        // The hint state the pages and the wizard share is told to every sink.
        if (std::wstring_view(key) == L"base.tool")
            fire(kBaseComponent, key, value);
        return S_OK;
    }
    HRESULT advise(IUnknown* sink, DWORD* cookie)
    {
        if (!sink || !cookie)
            return E_POINTER;
        ComPtr<ILumoNotify> notify;
        if (FAILED(sink->QueryInterface(ILumoNotify::iid, notify.putVoid())))
            return E_NOINTERFACE;
        *cookie = ++lastCookie_;
        sinks_[*cookie] = notify;
        record(name_, L"Advise");
        return S_OK;
    }
    HRESULT unadvise(DWORD cookie)
    {
        record(name_, L"Unadvise");
        return sinks_.erase(cookie) ? S_OK : E_INVALIDARG;
    }
    HRESULT fire(REFGUID component, const std::wstring& key, VARIANT* value)
    {
        HRESULT hr = S_OK;
        const auto sinks = sinks_;
        for (const auto& [cookie, sink] : sinks)
            if (FAILED(sink->Notify(component, BSTR(key), value)))
                hr = E_FAIL;
        return hr;
    }

    HRESULT next(ULONG count, VARIANT* out, ULONG* fetched)
    {
        if (!out)
            return E_POINTER;
        ULONG n = 0;
        auto it = values_.begin();
        std::advance(it, std::min(position_, values_.size()));
        for (; n < count && it != values_.end(); ++n, ++it, ++position_)
            out[n] = VARIANT(it->first);
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    void reset() { position_ = 0; }
    void skip(ULONG count) { position_ += count; }

    CLSID clsid_;
    std::wstring name_;

private:
    std::size_t position_ = 0;
    std::map<std::wstring, VARIANT> values_;
    std::map<DWORD, ComPtr<ILumoNotify>> sinks_;
    DWORD lastCookie_ = 0;
};

#define LUMORA_ENGINE_COMMON                                                                                \
    HRESULT GetClassID(CLSID* clsid) override                                                              \
    {                                                                                                      \
        if (!clsid)                                                                                        \
            return E_POINTER;                                                                              \
        *clsid = core_.clsid_;                                                                             \
        return S_OK;                                                                                       \
    }                                                                                                      \
    HRESULT InitNew() override { return S_OK; }                                                            \
    HRESULT Load(IPropertyBag*, IErrorLog*) override { return E_NOTIMPL; }                                 \
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }                                 \
    HRESULT Read(const wchar_t* key, VARIANT* value, IErrorLog*) override { return core_.read(key, value); } \
    HRESULT Write(const wchar_t* key, VARIANT* value) override { return core_.write(key, value); }         \
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override { return core_.advise(sink, cookie); }          \
    HRESULT Unadvise(DWORD cookie) override { return core_.unadvise(cookie); }                             \
    HRESULT Next(ULONG count, VARIANT* values, ULONG* fetched) override                                    \
    {                                                                                                      \
        return core_.next(count, values, fetched);                                                         \
    }                                                                                                      \
    HRESULT Skip(ULONG count) override                                                                     \
    {                                                                                                      \
        core_.skip(count);                                                                                 \
        return S_OK;                                                                                       \
    }                                                                                                      \
    HRESULT Reset() override                                                                               \
    {                                                                                                      \
        core_.reset();                                                                                     \
        return S_OK;                                                                                       \
    }                                                                                                      \
    HRESULT Clone(IEnumVARIANT** copy) override { return E_NOTIMPL; }

class ScanEngine
    : public plat::com::ComObject<IPersistPropertyBag, IPropertyBag, IEnumVARIANT, IOleCommandTarget, IEngineConnection> {
public:
    LUMORA_ENGINE_COMMON
    HRESULT QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return E_NOTIMPL; }
    HRESULT Exec(const GUID* group, DWORD id, DWORD, VARIANT* input, VARIANT*) override
    {
        record(core_.name_, L"Exec " + std::to_wstring(id) + (group && *group == kCommandGroup ? L"" : L" other") +
                                (input ? L" input " + std::to_wstring(input->lVal) : L""));
        return id == 2204 ? S_OK : OLECMDERR_E_NOTSUPPORTED;
    }
    EngineCore core_{CLSID_ScanEngine, L"ScanEngine"};
};

class SendEngine : public plat::com::ComObject<IPersistPropertyBag, IPropertyBag, IEnumVARIANT, IEngineConnection> {
public:
    LUMORA_ENGINE_COMMON
    EngineCore core_{CLSID_SendEngine, L"SendEngine"};
};
#undef LUMORA_ENGINE_COMMON

class Page : public plat::com::ComObject<IObjectWithSite, IPersistPropertyBag, IOleWindow, IOleCommandTarget,
                                         ILumoNotify, IPropertyBag> {
public:
    explicit Page(const PageClass& c) : class_(c) {}
    ~Page() override { delete window_.data(); }

    HRESULT SetSite(IUnknown* site) override
    {
        delete window_.data();
        site_ = site;
        if (!site) {
            record(class_.name, L"SetSite null");
            return S_OK;
        }
        record(class_.name, L"SetSite");
        ComPtr<IOleWindow> frame;
        HWND parent = 0;
        if (SUCCEEDED(site->QueryInterface(IOleWindow::iid, frame.putVoid())))
            frame->GetWindow(&parent);
        auto* label = new QLabel(QString::fromStdWString(Answers(class_.clsid).title), plat::com::widgetOf<QWidget>(parent));
        label->setObjectName(QString::fromStdWString(class_.name));
        label->setAlignment(Qt::AlignCenter);
        if (label->parentWidget())
            label->setGeometry(label->parentWidget()->rect());
        label->hide();
        window_ = label;
        return S_OK;
    }
    HRESULT GetSite(REFIID riid, void** site) override
    {
        if (!site)
            return E_POINTER;
        *site = nullptr;
        return site_ ? site_->QueryInterface(riid, site) : E_FAIL;
    }
    HRESULT GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = class_.clsid;
        return S_OK;
    }
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag* bag, IErrorLog*) override
    {
        record(class_.name, bag ? L"Load " + nameOfEngine(bag) : L"Load null");
        if (!bag)
            engines_.clear();
        else
            engines_.emplace_back(bag);
        return S_OK;
    }
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }
    HRESULT GetWindow(HWND* window) override
    {
        if (!window)
            return E_POINTER;
        *window = plat::com::handleOf(window_.data());
        return window_ ? S_OK : E_FAIL;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override
    {
        if (!group || *group != kCommandGroup)
            return OLECMDERR_E_UNKNOWNGROUP;
        if (!commands)
            return E_POINTER;
        const PageAnswers& a = Answers(class_.clsid);
        for (ULONG i = 0; i < count; ++i)
            if (auto it = a.status.find(commands[i].cmdID); it != a.status.end())
                commands[i].cmdf = it->second;
        if (text && count == 1) {
            const auto& texts = text->cmdtextf == OLECMDTEXTF_NAME ? a.names : a.statusTexts;
            if (auto it = texts.find(commands[0].cmdID); it != texts.end())
                plat::com::setCommandText(text, it->second);
        }
        return S_OK;
    }
    HRESULT Exec(const GUID* group, DWORD id, DWORD, VARIANT*, VARIANT*) override
    {
        if (!group || *group != kCommandGroup)
            return OLECMDERR_E_UNKNOWNGROUP;
        record(class_.name, L"Exec " + std::to_wstring(id));
        const PageAnswers& a = Answers(class_.clsid);
        auto it = a.exec.find(id);
        return it == a.exec.end() ? OLECMDERR_E_NOTSUPPORTED : it->second;
    }
    HRESULT Notify(GUID, BSTR key, VARIANT*) override
    {
        record(class_.name, L"Notify " + key.str());
        return S_OK;
    }
    HRESULT Update(DWORD, DWORD flags, DWORD) override
    {
        record(class_.name, L"Update " + std::to_wstring(flags));
        return S_OK;
    }
    HRESULT Read(const wchar_t* key, VARIANT* value, IErrorLog*) override
    {
        if (!key || !value)
            return E_POINTER;
        const PageAnswers& a = Answers(class_.clsid);
        const std::wstring_view name(key);
        if (name == L"base.title" && !a.title.empty())
            *value = VARIANT(a.title);
        else if (name == L"base.label" && !a.label.empty())
            *value = VARIANT(a.label);
        else
            return E_INVALIDARG;
        return S_OK;
    }
    HRESULT Write(const wchar_t* key, VARIANT* value) override
    {
        if (!key || !value)
            return E_POINTER;
        if (std::wstring_view(key) == L"base.style")
            record(class_.name, L"style " + std::to_wstring(value->vt == VT_UI4 ? value->ulVal : value->lVal));
        return S_OK;
    }

private:
    PageClass class_;
    ComPtr<IUnknown> site_;
    QPointer<QWidget> window_;
    std::vector<ComPtr<IPropertyBag>> engines_;
};

struct ILumoTheme : IDispatch {
    static constexpr IID iid = plat::com::guid("{6A7972C2-41A7-4cdb-BADF-CF7B5BFC3222}");

protected:
    ~ILumoTheme() = default;
};

ULONG& themeColour()
{
    static ULONG colour = 0x00F0F0F0;
    return colour;
}

const plat::com::InterfaceInfo kThemeInfo{L"ILumoTheme",
                                          ILumoTheme::iid,
                                          L"",
                                          {{L"Window", 1, {{L"window", VT_UI4}}},
                                           {L"Themes", 2, {{L"window", VT_UI4}, {L"index", VT_UI4}}},
                                           {L"Colors", 3, {{L"window", VT_UI4}, {L"index", VT_UI4}}}}};

class Theme : public plat::com::ComObject<plat::com::DispatchImpl<ILumoTheme>> {
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kThemeInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo& m, const plat::com::DispatchArgs& args, VARIANT* result) override
    {
        std::wstring call(m.name);
        if (m.id != 1)
            call += L" " + std::to_wstring(static_cast<ULONG>(args.number(1)));
        record(L"Theme", call);
        if (m.id == 3 && result)
            *result = VARIANT::fromUI4(themeColour());
        return S_OK;
    }
};

struct ILumoMessage : IDispatch {
    static constexpr IID iid = plat::com::guid("{0BA1EADF-12C8-429c-BADE-F66F9AE54D02}");

protected:
    ~ILumoMessage() = default;
};

LONG& messageAnswer()
{
    static LONG answer = 1;
    return answer;
}

const plat::com::InterfaceInfo kMessageInfo{
    L"ILumoMessage",
    ILumoMessage::iid,
    L"",
    {{L"DoMessage", 1, {{L"owner", VT_I4}, {L"text", VT_BSTR}, {L"type", VT_UI4}, {L"answer", VT_VARIANT}}}}};

class MessageService : public plat::com::ComObject<plat::com::DispatchImpl<ILumoMessage>> {
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kMessageInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs& args, VARIANT* result) override
    {
        record(L"Message", std::to_wstring(static_cast<ULONG>(args.number(2))) + L" " + args.text(1).str());
        const VARIANT& answer = args[3];
        if ((answer.vt & VT_BYREF) && answer.byref)
            *answer.ref<LONG>() = messageAnswer();
        if (result)
            *result = VARIANT(messageAnswer());
        return S_OK;
    }
};

template <class E> HRESULT makeEngine(IUnknown* outer, REFIID riid, void** object)
{
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto engine = plat::com::makeObject<E>();
    engines()[engine->core_.clsid_] = {ComPtr<IPropertyBag>(engine.get()), &engine->core_};
    return engine->QueryInterface(riid, object);
}

} // namespace

bool RegisterClasses()
{
    bool all = true;
    for (const PageClass& c : kPages)
        all &= plat::com::registerClass(c.clsid, [c](IUnknown* outer, REFIID riid, void** object) -> HRESULT {
            if (outer)
                return CLASS_E_NOAGGREGATION;
            return plat::com::makeObject<Page>(c)->QueryInterface(riid, object);
        });
    all &= plat::com::registerClass(CLSID_ScanEngine, &makeEngine<ScanEngine>);
    all &= plat::com::registerClass(CLSID_SendEngine, &makeEngine<SendEngine>);
    all &= plat::com::registerClass(CLSID_ThemeService, &plat::com::createObject<Theme>);
    all &= plat::com::registerClass(CLSID_MessageService, &plat::com::createObject<MessageService>);
    return all;
}

void UnregisterClasses()
{
    for (const PageClass& c : kPages)
        plat::com::unregisterClass(c.clsid);
    plat::com::unregisterClass(CLSID_ScanEngine);
    plat::com::unregisterClass(CLSID_SendEngine);
    plat::com::unregisterClass(CLSID_ThemeService);
    plat::com::unregisterClass(CLSID_MessageService);
}

void SetMessageAnswer(LONG answer)
{
    messageAnswer() = answer;
}

void SetThemeColour(ULONG colour)
{
    themeColour() = colour;
}

PageAnswers& Answers(REFCLSID page)
{
    return answers()[page];
}

std::vector<std::wstring>& Calls()
{
    static std::vector<std::wstring> calls;
    return calls;
}

void Reset()
{
    answers().clear();
    Calls().clear();
    engines().clear();
    themeColour() = 0x00F0F0F0;
    messageAnswer() = 1;
}

ComPtr<IPropertyBag> Engine(REFCLSID engine)
{
    auto it = engines().find(engine);
    return it == engines().end() ? nullptr : it->second.bag;
}

HRESULT FireNotify(REFCLSID engine, REFGUID component, const std::wstring& key, VARIANT* value)
{
    auto it = engines().find(engine);
    if (it == engines().end())
        return E_FAIL;
    const MadeEngine made = it->second;
    return made.core->fire(component, key, value);
}

} // namespace lumora::standin
