// The device list's direct functions: their configuration and the launches of the scan, PC-fax,
// web-service and colour-manager functions and of the live-update program.
#include <filesystem>
#include <system_error>

#include "UIConfigMgr.h"
#include "commands/ShellExecuteCmd.h"
#include "common/MsXmlWrapper.h"
#include "devicelist/DeviceList.h"
#include "devicelist/ScanLaunch.h"
#include "devicelist/Updrun.h"
#include "localization/Localize.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "uimanager/IUIManagerServices.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kExclamation = 0x30;
// The longest translation a launch failure shows; a longer one falls back to the English text.
constexpr std::size_t kLongestTranslation = 254;

// An OEM property of the installation; empty when it has none.
std::wstring oem(const wchar_t* key)
{
    std::wstring value;
    IUIManagerServices::Instance()->GetOemProperty(key, value);
    return value;
}

// The translation of the text, or the text when the translator has none.
std::wstring translated(const std::wstring& text)
{
    std::wstring out;
    if (Localize::Instance()->GetLocalizedString(text, out) && out.size() <= kLongestTranslation)
        return out;
    return text;
}

// Shows the text in an exclamation box with only OK and no parent.
void warn(const std::wstring& text)
{
    IUIManagerServices::Instance()->ShowMessageBox(text, kExclamation, nullptr);
}

// Whether a file is at the path.
bool isFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The program under the Program Files folder: its folder (written with "\" or "/") and file name.
fs::path programFilesPath(const std::wstring& folder, const std::wstring& file)
{
    std::wstring relative = folder;
    for (wchar_t& c : relative)
        if (c == L'\\')
            c = L'/';
    while (!relative.empty() && relative.front() == L'/')
        relative.erase(0, 1);
    return plat::programFilesDir() / plat::toUtf8(relative) / plat::toUtf8(file);
}

// Starts the program with the arguments through the shell's "open", and forgets it.
bool shellOpen(const fs::path& program, const std::vector<std::wstring>& args)
{
    return ShellExecuteCmd::ShellOpen({plat::fromUtf8(program.string())}, args, L"") > 32;
}

} // namespace

// Reads "directfunctions" of the "UI" section: a record per function and its actions to its list.
bool DeviceList::GetDirectFunctionsActionInfo()
{
    if (config_ == nullptr)
        return true;
    std::wstring text;
    config_->GetConfigData(L"UI", L"directfunctions", text);
    MsXmlWrapper doc(text, false);
    if (text.empty() || !doc.IsLoaded())
        return true;
    xmlNode* node = plat::xml::selectSingle(doc.GetDocument().get(), "/directfunctions/function");
    for (; node != nullptr; node = node->next) {
        if (!plat::xml::isElement(node))
            continue;
        DirectFunction record;
        MsXmlWrapper::GetAttribute(node, L"id", record.id);
        MsXmlWrapper::GetAttribute(node, L"desc", record.desc);
        MsXmlWrapper::GetAttribute(node, L"icon", record.icon);
        MsXmlWrapper::GetAttribute(node, L"name", record.name);
        {
            std::lock_guard<std::mutex> l(lock_);
            directFunctions_.push_back(record);
        }
        std::wstring actions;
        MsXmlWrapper::GetChildrenXml(node, actions);
        auto it = functionTable_.find(plat::toUpperAscii(record.id));
        if (it != functionTable_.end())
            actionLists_[it->second].Load(actions);
    }
    return true;
}

// A copy of the records.
std::vector<DirectFunction> DeviceList::GetDirectFunctions()
{
    std::lock_guard<std::mutex> l(lock_);
    return directFunctions_;
}

// Lumora when it is the configured scan program and installed, else Halvory.
int DeviceList::LaunchScanApplication()
{
    if (oem(L"oem.properties.use_lumora") == L"yes") {
        fs::path lumora = programFilesPath(oem(L"oem.paths.apppaths.properties.lumora_installdir"),
                                           oem(L"oem.paths.apppaths.properties.lumora_exename"));
        if (isFile(lumora))
            return RunScanApplication(ScanLaunch::kLumora, plat::fromUtf8(lumora.string()));
    }
    fs::path halvory = programFilesPath(oem(L"oem.paths.apppaths.properties.halvory_installdir"),
                                        oem(L"oem.paths.apppaths.properties.halvory_exename"));
    return RunScanApplication(ScanLaunch::kHalvory, plat::fromUtf8(halvory.string()));
}

// Starts the scan program for the selected device with its argument.
int DeviceList::RunScanApplication(int kind, const std::wstring& path)
{
    const std::wstring productName = oem(L"oem.properties.product_name");
    const std::wstring lumoraName = oem(L"oem.strings.ufname_lumo");
    const fs::path program = plat::toUtf8(path);
    if (!isFile(program)) {
        if (kind == ScanLaunch::kHalvory)
            warn(translated(L"Scan application supported by " + productName +
                            L" is not installed. Please install scan application."));
        return 0;
    }
    PrinterInfo entry;
    int valid = 0;
    GetSelectedPrinter(entry, valid);
    if (entry.modelname.size() <= 2)
        return 0;
    const std::wstring& mfg = entry.manufacturer;
    std::wstring modelText =
        entry.modelname.find(mfg) != std::wstring::npos ? entry.modelname : mfg + L" " + entry.modelname;
    std::wstring product;
    IUIManagerServices::Instance()->GetFullModelName(modelText, product, mfg);
    if (kind == ScanLaunch::kHalvory)
        ScanLaunch::SetHalvoryProduct(kind, product);
    if (shellOpen(program, {ScanLaunch::BuildArgument(kind, entry, product)}))
        return 1;
    warn(translated(kind == ScanLaunch::kLumora ? L"Unable to launch the " + lumoraName + L" application"
                                                : std::wstring(L"Unable to launch the Halvory application")));
    return 0;
}

// Runs the PC-fax actions; tells the user when they did not all succeed, or when there are none
// (no PC-fax function is configured, so nothing could start).
int DeviceList::LaunchFaxApplication()
{
    if (!actionLists_[1].GetItems().empty() && actionLists_[1].IsAvailable())
        return 1;
    warn(
        translated(L"Fax application supported by Wexley is not installed. Please install Fax application."));
    return 0;
}

// Runs the web-service actions.
bool DeviceList::LaunchPyloFunction()
{
    return actionLists_[4].IsAvailable();
}

// Starts the colour manager through the update-executer library and reports its status.
int DeviceList::LaunchHuelApplication()
{
    PrinterInfo entry;
    int valid = 0;
    GetSelectedPrinter(entry, valid);
    int status = 0;
    Updrun* updrun = Updrun::Instance();
    updrun->Load();
    if (entry.modelname.size() <= 2)
        return 1;
    if (updrun->Run(entry, status))
        return 1;
    const std::wstring productName = oem(L"oem.properties.product_name");
    const std::wstring name = oem(L"oem.strings.ufname_huel");
    IUIManagerServices* ui = IUIManagerServices::Instance();
    switch (status) {
    case 2:
        // Not installed: the program did not start, though the user was told why.
        ui->ShowMessageBoxLocalised(
            (name + L" is not installed. Please download it\u00A0from website and install it").c_str(),
            kExclamation, nullptr);
        return 0;
    case 3:
        return 1;
    case 4:
        ui->ShowMessageBoxLocalised((L"Your version of " + name + L" cannot support " + productName +
                                     L". Please download it from website and install latest one.")
                                        .c_str(),
                                    kExclamation, nullptr);
        return 0;
    case 5:
        warn(translated(name + L"  cannot be launched as the device is disconnected."));
        return 0;
    default:
        warn(translated(L"Unable to launch " + name + L" application."));
        return 0;
    }
}

// The live-update program with "/RecoveryMode" for a device in recovery, when it is installed.
int DeviceList::CheckRecoveryMode(const std::wstring& deviceId)
{
    if (deviceId.find(L"STATUS:RECOVER") == std::wstring::npos)
        return 0;
    const fs::path program = programFilesPath(L"VeltorPrinterLiveUpdateInstaller", L"Tolvex.exe");
    if (!isFile(program))
        return 0;
    shellOpen(program, {L"/RecoveryMode"});
    return 1;
}
