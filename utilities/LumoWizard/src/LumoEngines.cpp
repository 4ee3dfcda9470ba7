// The wizard's two engines: made at start-up with the boot values of the last run and the crop
// defaults of the user's paper, advised to the wizard, saved and let go at shut-down; and what the
// wizard does when an engine or a page notifies it.
#include "CLumoWizard.h"

#include <QLocale>

#include "CLumoProgressCtrl.h"
#include "plat/registry.h"

namespace lumo {
namespace {

constexpr wchar_t kBootKey[] = L"SOFTWARE\\Calder\\Lumora\\Boot\\";

// The dialling codes of the territories whose paper is Letter, and a few others.
int diallingCode(QLocale::Territory t)
{
    using L = QLocale;
    static const std::map<QLocale::Territory, int> codes = {
        {L::UnitedStates, 1}, {L::Canada, 1}, {L::PuertoRico, 1}, {L::Peru, 51}, {L::Mexico, 52}, {L::Cuba, 53},
        {L::Argentina, 54}, {L::Brazil, 55}, {L::Chile, 56}, {L::Colombia, 57}, {L::Venezuela, 58},
        {L::Belize, 501}, {L::Guatemala, 502}, {L::ElSalvador, 503}, {L::Honduras, 504}, {L::Nicaragua, 505},
        {L::CostaRica, 506}, {L::Panama, 507}, {L::Haiti, 509}, {L::Bolivia, 591}, {L::Ecuador, 593},
        {L::Paraguay, 595}, {L::Uruguay, 598}, {L::Germany, 49}, {L::France, 33}, {L::UnitedKingdom, 44},
        {L::Japan, 81}, {L::Italy, 39}, {L::Spain, 34}, {L::Netherlands, 31}, {L::China, 86}};
    auto it = codes.find(t);
    return it == codes.end() ? 0 : it->second;
}

std::optional<VARIANT> read(IPropertyBag* bag, const wchar_t* key)
{
    VARIANT v;
    if (!bag || FAILED(bag->Read(key, &v, nullptr)))
        return std::nullopt;
    return v;
}

ULONG bits(const VARIANT& v)
{
    return v.vt == VT_UI4 || v.vt == VT_UI2 || v.vt == VT_UI1 || v.vt == VT_UINT ? v.ulVal
                                                                                  : static_cast<ULONG>(v.lVal);
}

// A signed difference kept in 16 bits; a scan area smaller than the paper starts at its edge.
ULONG offset(long difference)
{
    return static_cast<ULONG>(std::max(0L, difference)) & 0xFFFF;
}

} // namespace

int UserCountryCode()
{
    return diallingCode(QLocale().territory());
}

void LoadBootValues(IPropertyBag* engine, int countryCode)
{
    if (!engine)
        return;
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, kBootKey, KEY_READ) == ERROR_SUCCESS) {
        for (const std::wstring& name : key.valueNames()) {
            if (name.size() > 261 || name == L"scan.error" || name == L"scan.size" || name == L"scan.size.fb" ||
                name == L"scan.size.adf")
                continue;
            DWORD type = REG_NONE;
            const auto data = key.getBinary(name, &type);
            if (!data || data->size() > 522)
                continue;
            if (type == REG_SZ) {
                if (auto text = key.getString(name)) {
                    VARIANT v(*text);
                    engine->Write(name.c_str(), &v);
                }
            } else if (type == REG_DWORD) {
                if (auto number = key.getDword(name)) {
                    VARIANT v = VARIANT::fromUI4(*number);
                    engine->Write(name.c_str(), &v);
                }
            }
        }
    }

    const bool letter = countryCode == 1 || countryCode == 2 || (countryCode >= 50 && countryCode <= 59) ||
                        (countryCode >= 500 && countryCode <= 599);
    const long paperWidth = letter ? 8500 : 8270;
    const long paperHeight = letter ? 11000 : 11690;
    const auto pos = read(engine, L"scan.pos");
    const auto crop = read(engine, L"scan.crop");
    if (pos && crop && (bits(*pos) != 0 || bits(*crop) != 0))
        return;
    ULONG position = 0;
    if (const auto size = read(engine, L"scan.size")) {
        const long width = bits(*size) & 0xFFFF;
        const long height = (bits(*size) >> 16) & 0xFFFF;
        bool centre = false;
        const auto source = read(engine, L"scan.sour");
        const LONG sour = source ? static_cast<LONG>(bits(*source)) : -1;
        if (sour == 0) {
            const auto detected = read(engine, L"scan.paper.detected");
            centre = detected && (bits(*detected) & 0xFFFF) != 0;
            if (centre)
                position = offset((width - paperWidth) / 2);
        }
        if (sour >= 2 && sour <= 4) {
            centre = true;
            position = offset((width - paperWidth) / 2);
        }
        if (height < width)
            position = ((centre ? offset((height - paperHeight) / 2) : 0) << 16) | offset(width - paperWidth);
    }
    VARIANT p = VARIANT::fromUI4(position);
    engine->Write(L"scan.pos", &p);
    VARIANT c = VARIANT::fromUI4((static_cast<ULONG>(paperHeight) << 16) | static_cast<ULONG>(paperWidth));
    engine->Write(L"scan.crop", &c);
}

void SaveBootValues(IPropertyBag* engine)
{
    ComPtr<IEnumVARIANT> names;
    if (!engine || FAILED(engine->QueryInterface(IEnumVARIANT::iid, names.putVoid())))
        return;
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, kBootKey, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return;
    names->Reset();
    VARIANT name;
    ULONG fetched = 0;
    while (names->Next(1, &name, &fetched) == S_OK && fetched == 1) {
        const std::wstring n = name.bstrVal.str();
        if (name.vt != VT_BSTR || n.compare(0, 5, L"boot.") != 0 || n == L"boot.scan.open" || n == L"boot.upload.open")
            continue;
        const auto value = read(engine, n.c_str());
        if (!value)
            continue;
        if (value->vt == VT_I4 || value->vt == VT_UI4 || value->vt == VT_INT || value->vt == VT_UINT)
            key.setDword(n, bits(*value));
        else if (value->vt == VT_BSTR)
            key.setString(n, value->bstrVal.str());
    }
}

void CLumoWizard::StartEngines()
{
    auto start = [this](const CLSID& clsid, ComPtr<IPropertyBag>& engine, DWORD& cookie) {
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, engine)))
            return;
        LoadBootValues(engine.get(), UserCountryCode());
        if (ComPtr<IEngineConnection> connection = engine.as<IEngineConnection>())
            connection->Advise(static_cast<IOleCommandTarget*>(this), &cookie);
    };
    start(lumora::CLSID_ScanEngine, m_scanEngine, m_scanCookie);
    start(lumora::CLSID_SendEngine, m_sendEngine, m_sendCookie);
}

void CLumoWizard::StopEngines()
{
    auto stop = [](ComPtr<IPropertyBag>& engine, DWORD& cookie) {
        if (!engine)
            return;
        if (ComPtr<IEngineConnection> connection = engine.as<IEngineConnection>(); connection && cookie)
            connection->Unadvise(cookie);
        cookie = 0;
        SaveBootValues(engine.get());
        engine = nullptr;
    };
    stop(m_scanEngine, m_scanCookie);
    stop(m_sendEngine, m_sendCookie);
}

void CLumoWizard::UpdateFaxAvailability()
{
    if (!m_sendEngine)
        return;
    std::wstring id;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        plat::RegKey key;
        if (key.open(root, kHandOverKey, KEY_READ) == ERROR_SUCCESS)
            id = key.getString(L"DeviceID").value_or(L"");
        if (!id.empty())
            break;
    }
    const std::size_t mode = id.find(L"MODE:");
    if (mode == std::wstring::npos)
        return;
    VARIANT fax(id.find(L"FAX", mode) != std::wstring::npos);
    m_sendEngine->Write(L"send.init", &fax);
}

HRESULT CLumoWizard::Notify(GUID component, BSTR key, VARIANT* value)
{
    const std::wstring& k = key.str();
    auto* bar = findChild<CLumoProgressCtrl*>(QStringLiteral("2010"), Qt::FindDirectChildrenOnly);
    if (component == lumora::kBaseComponent) {
        if (!value)
            return S_OK;
        if (k == L"base.range" && bar)
            bar->SetRange(bits(*value));
        else if (k == L"base.scale" && bar)
            bar->SetPos(static_cast<int>(bits(*value)));
        else if (k == L"base.tool" && bits(*value) == 0)
            HideSearchHint();
    } else if (component == lumora::kScanComponent) {
        if (k == L"scan.init" || k == L"scan.busy") {
            Update(static_cast<DWORD>(Handle()), 1, 0);
            if (k == L"scan.busy" && value)
                ScanBusy(value->boolVal != VARIANT_FALSE);
        } else if (k == L"scan.name") {
            UpdateFaxAvailability();
            plat::postMessage(Handle(), m_capsMessage, 0, 0);
        }
    } else if (component == lumora::kSendComponent) {
        if (k == L"send.init" || k == L"send.busy")
            Update(static_cast<DWORD>(Handle()), 1, 0);
    }
    return S_OK;
}

void CLumoWizard::FetchCapabilities()
{
    ComPtr<IOleCommandTarget> engine;
    if (!m_scanEngine || FAILED(m_scanEngine.as(engine)))
        return;
    VARIANT one(static_cast<LONG>(1));
    engine->Exec(&lumora::kCommandGroup, 2204, 0, &one, nullptr);
}

} // namespace lumo
