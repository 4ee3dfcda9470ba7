#include "uimanager/HeadlessServices.h"

#include "common/DeviceData.h"
#include "devicelist/PrinterInfo.h"
#include "plat/folders.h"

// The single instance, made on first use.
HeadlessServices& HeadlessServices::Shared()
{
    static HeadlessServices services;
    return services;
}

// Nothing to prepare: there are no pages.
int HeadlessServices::Initialize(int)
{
    return 0;
}

// Nothing to end.
int HeadlessServices::UnInitialize(int)
{
    return 0;
}

// No logic classes are kept.
int HeadlessServices::RegisterLogicClass(const wchar_t*, ILogicClass*)
{
    return 0;
}

// No logic classes are kept.
int HeadlessServices::UnRegisterLogicClass(const wchar_t*)
{
    return 0;
}

// No logger is handed out.
ILogger* HeadlessServices::GetLogger()
{
    return nullptr;
}

// No configuration object.
IConfig* HeadlessServices::GetConfig()
{
    return nullptr;
}

// No command manager.
ICmdMgr* HeadlessServices::GetCmdMgr()
{
    return nullptr;
}

// No localization manager: callers keep their English texts.
ILocalize* HeadlessServices::GetLocalize()
{
    return nullptr;
}

// There is no UI mode.
long HeadlessServices::GetUIMode(int* mode)
{
    if (mode != nullptr)
        *mode = 0;
    return E_FAIL;
}

// There is no UI mode to enter.
long HeadlessServices::EnterUIMode(int)
{
    return E_FAIL;
}

// There is no UI mode to leave.
long HeadlessServices::LeaveUIMode(int)
{
    return E_FAIL;
}

// No dialog opens; the result is left as it was.
int HeadlessServices::showModalDlg(const wchar_t*, const wchar_t*, wchar_t*)
{
    return 0;
}

// There is no page to call.
BOOL HeadlessServices::callJavaScript(const wchar_t*, DISPPARAMS*, VARIANT*, const wchar_t*)
{
    return 0;
}

// No logic class takes the event.
int HeadlessServices::onExternalEvent(const wchar_t*, const wchar_t*, const wchar_t*, wchar_t*)
{
    return 0;
}

// No screen is served.
int HeadlessServices::initializeScreen(const wchar_t*, wchar_t*)
{
    return 0;
}

// There is no view to navigate.
int HeadlessServices::NaviageToUrl(const wchar_t*)
{
    return 0;
}

// No device is selected: only the record's unique id is cleared.
int HeadlessServices::GetSelectedDevice(DeviceData* out)
{
    if (out != nullptr)
        out->uniqueid = 0;
    return 0;
}

// As GetSelectedDevice.
int HeadlessServices::GetSelectedDeviceEx(DeviceData* out)
{
    return GetSelectedDevice(out);
}

// There are no listed devices.
int HeadlessServices::GetAllDevices(std::list<DeviceData*>& out)
{
    out.clear();
    return 0;
}

// No document is fetched.
std::wstring HeadlessServices::GetDeviceData(DeviceData&, const std::wstring&, bool* renewed, bool)
{
    if (renewed != nullptr)
        *renewed = false;
    return {};
}

// No box opens.
int HeadlessServices::ShowScreenMessageBox(const wchar_t*, const wchar_t*, unsigned)
{
    return 0;
}

// No box opens: no button was pressed.
int HeadlessServices::ShowMessageBox(const std::wstring&, unsigned, void*)
{
    return 0;
}

// No box opens.
int HeadlessServices::ShowScreenMessageBoxLocalisedWithTags(const wchar_t*, const wchar_t*, const wchar_t*,
                                                            const wchar_t*, unsigned)
{
    return 0;
}

// No box opens.
int HeadlessServices::ShowScreenMessageBoxLocalised(const wchar_t*, const wchar_t*, unsigned)
{
    return 0;
}

// No box opens.
int HeadlessServices::ShowMessageBoxLocalisedWithTags(const wchar_t*, const wchar_t*, const wchar_t*,
                                                      unsigned, void*)
{
    return 0;
}

// No box opens.
int HeadlessServices::ShowMessageBoxLocalised(const wchar_t*, unsigned, void*)
{
    return 0;
}

// No window takes the notification.
int HeadlessServices::NotifyManager(const wchar_t*, const wchar_t*)
{
    return 0;
}

// No window takes the notification; the reply is left as it was.
int HeadlessServices::NotifyManagerWithReply(const wchar_t*, const wchar_t*, wchar_t*)
{
    return 0;
}

// The address is not asked here.
int HeadlessServices::GetLocalIPAddress(int, wchar_t*)
{
    return 0;
}

// There is no screen.
LRESULT HeadlessServices::SendMessageToScreen(const wchar_t*, UINT, WPARAM, LPARAM)
{
    return 0;
}

// Nothing is edited.
int HeadlessServices::IsDirtyUI()
{
    return 0;
}

// No dialog is ever open.
int HeadlessServices::IsModalDlgShown()
{
    return 0;
}

// No loading dialog opens.
int HeadlessServices::ShowLoadingDialog(int, const wchar_t*)
{
    return 0;
}

// No loading dialog is open.
int HeadlessServices::CloseLoadingDialog(const wchar_t*)
{
    return 0;
}

// No loading dialog is remembered.
int HeadlessServices::RegisterLoadingDialog(const wchar_t*, void*)
{
    return 0;
}

// No loading dialog is remembered.
int HeadlessServices::UnregisterLoadingDialog(const wchar_t*)
{
    return 0;
}

// The stored community.
std::wstring HeadlessServices::GetSnmpCommunityName()
{
    return GetSnmpCommunity();
}

// The OEM property as the description writes it: there is no selected device for its macros.
long HeadlessServices::GetOemProperty(const std::wstring& key, std::wstring& value)
{
    return oem_.GetProperty(key, value);
}

// A manufacturer property; with no device selected an incomplete key has no manufacturer before it.
long HeadlessServices::GetManufacturerProperty(const std::wstring& key, std::wstring& value,
                                               bool keyIsComplete)
{
    return oem_.GetManufacturerProperty(keyIsComplete ? key : L"." + key, value);
}

// Whether the OEM description lists the manufacturer.
long HeadlessServices::IsSupportedManufacturer(const std::wstring& name, std::wstring& listed)
{
    return oem_.IsSupportedManufacturer(name, listed);
}

// No device is selected.
int HeadlessServices::GetSelectedDevice(DeviceData& device)
{
    return GetSelectedDevice(&device);
}

// No device is selected: the record keeps only a cleared unique id.
void HeadlessServices::GetCurrentDevice(DeviceData& device)
{
    GetSelectedDevice(&device);
}

// No device is selected, so none sleeps.
bool HeadlessServices::IsUSBDeviceInPowerSave()
{
    return false;
}

// No device is selected, so none sleeps.
bool HeadlessServices::IsNetworkDeviceInPowerSave()
{
    return false;
}

// No device is selected: nothing to wake.
int HeadlessServices::WakeUpUSBDevice()
{
    return 0;
}

// No dialog is shown, so there is no flag to keep.
void HeadlessServices::SetModalDlgShown(int) {}

// The community stored for the product for this user.
std::wstring HeadlessServices::GetSnmpCommunity()
{
    return oem_.GetSnmpCommunity();
}

// The OEM description's full model name.
long HeadlessServices::GetFullModelName(const std::wstring& modelName, std::wstring& fullName,
                                        const std::wstring& manufacturer)
{
    return oem_.GetFullModelName(modelName, fullName, manufacturer);
}

// The OEM description's model code.
long HeadlessServices::GetModelCode(const std::wstring& modelName, std::wstring& code)
{
    return oem_.GetModelCode(modelName, code);
}

// No status monitor is shared.
StatusMonitor* HeadlessServices::GetSharedStatus()
{
    return nullptr;
}

// There is no main window.
void HeadlessServices::NotifyMainWindowStatus(bool) {}

// No device is selected: no worker starts.
int HeadlessServices::ResetPCScanPrefetch()
{
    return 0;
}

// There is no device list: an empty entry, not valid.
void HeadlessServices::GetSelectedPrinter(PrinterInfo& copy, int& valid)
{
    copy = PrinterInfo();
    valid = 0;
}

// There is no device list to store it in.
void HeadlessServices::UpdateStatusFetchTiming(const PrinterInfo&) {}

// There is no device list to select in.
void HeadlessServices::AssignSelectedPrinter(const PrinterInfo&) {}

// There is no device list: an empty entry.
PrinterInfo HeadlessServices::GetEmbeddedRecord()
{
    return PrinterInfo();
}

// There is no device list to update.
int HeadlessServices::UpdateDevice(const PrinterInfo&)
{
    return 0;
}

// The running program's folder.
std::filesystem::path HeadlessServices::ProgramFolder()
{
    return plat::programDir();
}

// There is no help file to open.
int HeadlessServices::OpenHelpFile()
{
    return 0;
}

// No translations: the text itself.
std::wstring HeadlessServices::LocalizedString(const std::wstring& text)
{
    return text;
}

// There is no home view to register.
long HeadlessServices::RegisterHtmlView(IHtmlView*)
{
    return E_FAIL;
}

// No view was kept.
void HeadlessServices::ForgetHtmlView(IHtmlView*) {}

// There is no home view.
IHtmlView* HeadlessServices::GetHtmlView()
{
    return nullptr;
}

// There is no page object.
Dispatch* HeadlessServices::GetDispatch()
{
    return nullptr;
}

// There is no view to allow.
int HeadlessServices::AllowNavigation(int)
{
    return 0;
}

// There is no view, so no permission.
bool HeadlessServices::TakeNavigationPermission()
{
    return false;
}

// No logic class is registered without a UI manager.
bool HeadlessServices::checkAvailbleLogicClass(const std::wstring&)
{
    return false;
}
