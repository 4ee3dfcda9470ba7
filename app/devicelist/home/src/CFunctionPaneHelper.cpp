#include "home/CFunctionPaneHelper.h"

#include <filesystem>
#include <system_error>

#include "appbox/CommonFunctionConfig.h"
#include "commands/ReqCmdMgr.h"
#include "common/FileUtil.h"
#include "devicelist/DeviceList.h"
#include "home/CFunctionPane.h"
#include "localization/Localize.h"
#include "plat/process.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"
#include "uimanager/IUIManager.h"

namespace {

constexpr unsigned kIconInformation = 0x40;
constexpr std::uint32_t kNotReachable = 5;
constexpr const char* kSkeleton = "<functions></functions>";

// Splits the text at the separator; a missing part is empty.
std::vector<std::wstring> split(const std::wstring& text, wchar_t separator, std::size_t parts)
{
    std::vector<std::wstring> out;
    std::size_t start = 0;
    while (out.size() + 1 < parts) {
        const std::size_t at = text.find(separator, start);
        if (at == std::wstring::npos)
            break;
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    out.push_back(start <= text.size() ? text.substr(start) : L"");
    out.resize(parts);
    return out;
}

// The translation of the text; the text itself without one.
std::wstring translated(const std::wstring& text)
{
    std::wstring out;
    return Localize::Instance()->GetLocalizedString(text, out) && !out.empty() ? out : text;
}

} // namespace

CFunctionPaneHelper::CFunctionPaneHelper(IUIManager* ui) : m_ui(ui) {}

// The configuration's functions by name and by place, and the device list's direct functions.
void CFunctionPaneHelper::Reload()
{
    m_requirements = ReqCmdMgr::Instance();
    CommonFunctionConfig config;
    config.LoadCommonFunctions();
    config.LoadUserFunctions();
    m_byName = config.GetEntries();
    m_boxFunctions.clear();
    m_listFunctions.clear();
    for (const auto& [name, function] : m_byName)
        (function->inAppBox ? m_boxFunctions : m_listFunctions)[function->position - 1] = function;
    m_list = DeviceList::CreateInstance();
    m_directFunctions = m_list != nullptr ? m_list->GetDirectFunctions() : std::vector<DirectFunction>{};
}

// The OEM label of the function, with its tooltip after "^[]^" when there is one.
std::wstring CFunctionPaneHelper::DirectText(const DirectFunction& function)
{
    const std::wstring name = plat::toLower(function.name);
    std::wstring label;
    std::wstring tip;
    if (m_ui != nullptr) {
        m_ui->GetOemProperty(L"oem.strings.ufname_" + name, label);
        m_ui->GetOemProperty(L"oem.strings.ufname_tooltip_" + name, tip);
    }
    std::wstring text = translated(label);
    if (!tip.empty())
        text += L"^[]^" + translated(tip);
    return text;
}

// Direct functions first, then the box functions shown on the home screen in place order.
std::wstring CFunctionPaneHelper::BuildFunctionsXml()
{
    Reload();
    plat::xml::ParseResult parsed = plat::xml::parseMemory(kSkeleton);
    if (!parsed)
        return plat::fromUtf8(kSkeleton);
    xmlNode* root = plat::xml::selectSingle(parsed.doc.get(), "/functions");
    if (root == nullptr)
        return plat::fromUtf8(kSkeleton);
    plat::trace(L"DeviceList::WritePrinterNodetoXML - Enter");
    auto set = [](xmlNode* n, const char* name, const std::wstring& value) {
        plat::xml::setAttribute(n, name, plat::toUtf8(value));
    };
    for (const DirectFunction& f : m_directFunctions) {
        xmlNode* fn = plat::xml::appendElement(root, "fn");
        const std::wstring text = DirectText(f);
        set(fn, "id", f.id);
        set(fn, "text", text);
        set(fn, "name", text);
        set(fn, "imgsrc", f.icon);
        set(fn, "type", L"direct");
        set(fn, "data", f.desc);
        set(fn, "useradded", L"0");
    }
    for (const auto& [place, f] : m_boxFunctions) {
        if (!f->showInHome)
            continue;
        xmlNode* fn = plat::xml::appendElement(root, "fn");
        set(fn, "id", f->id.empty() ? std::to_wstring(m_nextId++) : f->id);
        set(fn, "name", f->name);
        const std::wstring& shown = f->displayName;
        set(fn, "text", !shown.empty() && shown != f->name ? shown : f->name);
        std::wstring image;
        if (f->isQvrCommonApp)
            image = GetFunctionIcon(*f);
        else if (f->isUserAddedApp)
            image = FileUtil::GetAllUsersFolder() + L"/CommonApps/images/" + f->icon;
        set(fn, "imgsrc", image);
        set(fn, "type", L"common");
        set(fn, "data", f->id);
        set(fn, "useradded", f->isUserAddedApp ? L"1" : L"0");
    }
    plat::trace(L"DeviceList::WritePrinterNodetoXML - Exit");
    return plat::fromUtf8(plat::xml::serializeNode(root));
}

// The images of the built-in functions that have their own.
std::wstring CFunctionPaneHelper::GetFunctionIcon(const FunctionInfo& function)
{
    const std::wstring id = plat::toLower(function.id);
    if (id == L"veltor_printer" || id == L"web_119" || id == L"calder_printer")
        return L"../images/bottommenu_icon_website.png";
    if (id == L"brisko_off")
        return L"../images/bottommenu_icon_Brisko-Office.png";
    if (id == L"brisko_4")
        return L"../images/bottommenu_icon_Brisko.png";
    if (id == L"set_ip")
        return L"../images/bottommenu_icon_setIP.png";
    if (id == L"order_supply")
        return L"../images/bottommenu_icon_order.png";
    return L"../images/" + function.icon;
}

// The id of the first direct function of the name.
std::wstring CFunctionPaneHelper::GetDirectFunctionId(const std::wstring& name) const
{
    for (const DirectFunction& f : m_directFunctions)
        if (f.name == name)
            return f.id;
    return L"";
}

// By the selected slot's status and capabilities.
std::wstring CFunctionPaneHelper::EnableDisable()
{
    m_list = DeviceList::CreateInstance();
    m_directFunctions = m_list->GetDirectFunctions();
    PrinterInfo device;
    int valid = 0;
    m_list->GetSelectedPrinter(device, valid);
    std::wstring disabled;
    std::wstring enabled;
    if (device.status == kNotReachable) {
        for (const wchar_t* name : {L"pdfprint", L"pcscan", L"rador", L"pylo", L"huel"})
            disabled += GetDirectFunctionId(name) + L";";
        disabled += L"BRISKO_OFF;";
        return disabled + L"#" + enabled;
    }
    const DeviceCapsData& c = device.caps;
    const std::pair<const wchar_t*, bool> direct[] = {{L"pcscan", c.bisscanner != 0},
                                                      {L"rador", c.bisrador != 0},
                                                      {L"pylo", c.bispylo != 0},
                                                      {L"huel", c.bishuel != 0}};
    for (const auto& [name, on] : direct)
        (on ? enabled : disabled) += GetDirectFunctionId(name) + (on ? L"," : L";");
    const bool office =
        c.bisscanner != 0 || c.bisfax != 0 || c.bisrador != 0 || c.scan2pc != 0 || c.fax2pc != 0;
    if (office)
        enabled += L"BRISKO_OFF,";
    else
        disabled += L"BRISKO_OFF;";
    return disabled + L"#" + enabled;
}

// "direct" runs the device list's launch of the function's name; "common" the configured function.
void CFunctionPaneHelper::LaunchFunction(const std::wstring& data)
{
    const std::vector<std::wstring> parts = split(data, L';', 3);
    const std::wstring type = plat::toLower(parts[0]);
    if (type == L"direct") {
        m_list = DeviceList::CreateInstance();
        m_directFunctions = m_list->GetDirectFunctions();
        for (const DirectFunction& f : m_directFunctions) {
            if (plat::toLower(f.id) != plat::toLower(parts[1]))
                continue;
            if (f.name == L"pcscan")
                m_list->LaunchScanApplication();
            else if (f.name == L"rador")
                m_list->LaunchFaxApplication();
            else if (f.name == L"pylo")
                m_list->LaunchPyloFunction();
            else if (f.name == L"huel")
                m_list->LaunchHuelApplication();
        }
    } else if (type == L"common") {
        LaunchCommonFunction(parts[1], parts[2]);
    }
}

// The function whose name is the key or its translation: requirements and actions for a
// built-in one, the program for a user's direct launch.
void CFunctionPaneHelper::LaunchCommonFunction(const std::wstring&, const std::wstring& key)
{
    if (m_byName.empty())
        Reload();
    std::shared_ptr<FunctionInfo> function;
    for (const std::wstring& name : {key, translated(key)}) {
        for (const auto& [k, f] : m_byName)
            if (f->name == name) {
                function = f;
                break;
            }
        if (function)
            break;
    }
    if (!function)
        return;
    const bool direct = !function->isQvrCommonApp && function->isUserAddedApp && function->isDirectLaunch;
    if (direct) {
        if (LaunchApp(function->applicationPath))
            return;
        std::error_code ec;
        if (!std::filesystem::exists(plat::toUtf8(function->applicationPath), ec)) {
            plat::trace(L"CFunctionPaneHelper::LaunchCommonFunction - 2");
            ShowLaunchFailure(*function);
        }
        return;
    }
    const wchar_t* where = function->isQvrCommonApp ? L"CFunctionPaneHelper::LaunchCommonFunction - 1"
                                                    : L"CFunctionPaneHelper::LaunchCommonFunction - 3";
    if (!function->requirements.GetItems().empty() && m_requirements != nullptr &&
        !m_requirements->Evaluate(&function->requirements)) {
        plat::trace(where);
        ShowLaunchFailure(*function);
        return;
    }
    function->actions.IsAvailable();
}

// Starts the program without arguments.
bool CFunctionPaneHelper::LaunchApp(const std::wstring& path)
{
    plat::Process process;
    const bool started = !path.empty() && process.start(plat::toUtf8(path), {});
    plat::trace(L"CFunctionPaneHelper::LaunchApp: return code = '" +
                std::to_wstring(started ? 0 : process.error()) + L"'.");
    return started;
}

// "Unable to launch application" with the function's name, translated.
void CFunctionPaneHelper::ShowLaunchFailure(const FunctionInfo& function)
{
    const std::wstring text = L"Unable to launch application ^[APPLICATION_NAME]^";
    std::wstring out;
    if (!Localize::Instance()->GetLocalizedStringWithTags(text, out,
                                                          {{L"^[APPLICATION_NAME]^", function.name}}) ||
        out.empty())
        out = L"Unable to launch application " + function.name;
    if (m_ui != nullptr)
        m_ui->ShowMessageBox(out, kIconInformation, nullptr);
}
