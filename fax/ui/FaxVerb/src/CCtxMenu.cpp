// The fax command of the file manager's context menu.
#include "CCtxMenu.h"

#include <faxagent/IFaxAgent.h>

#include <plat/com_enum.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <algorithm>
#include <cwchar>
#include <cstring>

namespace faxverb {

namespace {

constexpr int kStrSubmenu = 101;
constexpr int kStrHelp = 102;

const faxloc::StringEntry kStrings[] = {
    {kStrSubmenu, L"Send by fax"},
    {kStrHelp, L"Send selected documents by fax"},
};

const plat::com::InterfaceInfo kICtxMenuInfo{L"ICtxMenu", ICtxMenu::iid, L"ICtxMenu Interface", {}};

// The fax user object, or null.
plat::com::ComPtr<IFaxAgent> faxAgent()
{
    plat::com::ComPtr<IFaxAgent> agent;
    CoCreateInstance(CLSID_FaxAgent, nullptr, CLSCTX_ALL, agent);
    return agent;
}

} // namespace

bool ShellMenu::insertAt(UINT position, ShellMenuItem item)
{
    const std::size_t at = std::min<std::size_t>(position, items.size());
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return true;
}

CCtxMenu::CCtxMenu() : localizer_(faxloc::ThisModule())
{
    static const bool registered = [] {
        faxloc::RegisterStringTable(kStrings);
        return true;
    }();
    (void)registered;
    localizer_.LoadForPreferredLanguages();
}

CCtxMenu::~CCtxMenu() = default;

const plat::com::InterfaceInfo& CCtxMenu::DispatchInfo() const
{
    return kICtxMenuInfo;
}

std::wstring CCtxMenu::text(int id) const
{
    faxloc::CLocalizedString s(&localizer_);
    s.Load(id);
    return s.Text();
}

HRESULT CCtxMenu::FinalConstruct()
{
    if (plat::com::ComPtr<IFaxAgent> agent = faxAgent()) {
        IEnumString* names = nullptr;
        if (SUCCEEDED(agent->EnumFaxPrinterDrivers(&names)) && names != nullptr) {
            for (;;) {
                wchar_t* name = nullptr;
                ULONG fetched = 0;
                const HRESULT hr = names->Next(1, &name, &fetched);
                if (name != nullptr && fetched != 0)
                    printers_.emplace_back(name);
                CoTaskMemFree(name);
                if (hr != S_OK)
                    break;
            }
            names->Release();
        }
    }
    return printers_.empty() ? E_FAIL : S_OK;
}

HRESULT CCtxMenu::Initialize(const void*, IShellFileList* files, void*)
{
    if (files != data_.get())
        data_ = plat::com::ComPtr<IShellFileList>(files);
    if (!data_)
        return S_OK;
    std::vector<std::wstring> paths;
    if (FAILED(data_->GetFiles(paths)))
        return S_OK;
    // Paths are kept whole: a cut one would name another file or none.
    for (std::wstring& path : paths)
        if (!path.empty())
            files_.push_back(std::move(path));
    return S_OK;
}

HRESULT CCtxMenu::QueryContextMenu(HMENU menu, UINT indexMenu, UINT idCmdFirst, UINT, UINT)
{
    const UINT n = static_cast<UINT>(printers_.size());
    if (n == 0 || menu == nullptr)
        return E_FAIL;
    auto popup = std::make_unique<ShellMenu>();
    ShellMenu* target = n == 1 ? menu : popup.get();
    for (UINT i = 0; i < n; ++i)
        if (!target->insertAt(i, {printers_[i], idCmdFirst + i, nullptr}))
            return E_FAIL;
    if (n == 1)
        return static_cast<HRESULT>(1);
    if (!menu->insertAt(indexMenu, {text(kStrSubmenu), idCmdFirst + n, std::move(popup)}))
        return E_FAIL;
    return static_cast<HRESULT>(n + 1);
}

HRESULT CCtxMenu::GetCommandString(std::uintptr_t idCmd, UINT type, UINT*, char* name, UINT cchMax)
{
    if (idCmd >= printers_.size())
        return E_INVALIDARG;
    if (name == nullptr || cchMax == 0)
        return S_OK;
    const std::wstring verb = L"!rador" + std::to_wstring(idCmd);
    const auto copyWide = [&](const std::wstring& s) {
        auto* out = reinterpret_cast<wchar_t*>(name);
        const std::size_t n = std::min<std::size_t>(s.size(), cchMax - 1);
        std::wmemcpy(out, s.data(), n);
        out[n] = L'\0';
    };
    const auto copyNarrow = [&](const std::string& s) {
        const std::size_t n = std::min<std::size_t>(s.size(), cchMax - 1);
        std::memcpy(name, s.data(), n);
        name[n] = '\0';
    };
    switch (type) {
    case GCS_VERBA:
        copyNarrow(plat::toUtf8(verb));
        break;
    case GCS_VERBW:
        copyWide(verb);
        break;
    case GCS_HELPTEXTA:
        copyNarrow(plat::toCodePage(text(kStrHelp)));
        break;
    case GCS_HELPTEXTW:
        copyWide(text(kStrHelp));
        break;
    default:
        break;
    }
    return S_OK;
}

HRESULT CCtxMenu::InvokeCommand(CMINVOKECOMMANDINFO* info)
{
    if (info == nullptr || !(info->fMask & CMIC_MASK_UNICODE) || info->cbSize != sizeof(CMINVOKECOMMANDINFOEX))
        return E_FAIL;
    const auto verb = reinterpret_cast<std::uintptr_t>(static_cast<CMINVOKECOMMANDINFOEX*>(info)->lpVerbW);
    if ((verb >> 16) != 0)
        return E_FAIL;
    const std::size_t offset = verb & 0xFFFF;
    if (offset >= printers_.size())
        return E_FAIL;
    PrintFiles(printers_[offset]);
    return S_OK;
}

HRESULT CCtxMenu::PrintFiles(const std::wstring& printer)
{
    plat::com::ComPtr<IFaxAgent> agent = faxAgent();
    if (!agent)
        return E_FAIL;
    HRESULT hr = E_INVALIDARG;
    if (!printer.empty()) {
        hr = agent->SelectPrinter(BSTR(printer));
        for (std::size_t i = 0; SUCCEEDED(hr) && i < files_.size(); ++i)
            hr = agent->AddFile(BSTR(files_[i]));
        if (SUCCEEDED(hr))
            hr = agent->Print();
    }
    if (FAILED(hr))
        plat::tracef("Error in function %s. hr=%08Xh", "CCtxMenu::PrintFiles", static_cast<unsigned>(hr));
    return hr;
}

} // namespace faxverb
