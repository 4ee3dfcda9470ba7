// The UI manager's scan-to-PC registration steps: they need its login manager and page events.
#include "UIManager.h"

#include "workflows/RegistrationReply.h"
#include "workflows/ScanFaxRegistration.h"

#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "controls/GuiThread.h"
#include "controls/S2PCSingleUserConfirmDlg.h"
#include "deviceio/QVRDevice.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "plat/secret.h"

#include <QWidget>

namespace {

// The user id and password of a credential text.
void readCredentials(const std::wstring& text, std::wstring& userId, std::wstring& password)
{
    XmlText::GetTagValue(text, L"userid", userId);
    XmlText::GetTagValue(text, L"password", password);
}

// The activation record of the device from the PC-scan settings: user id, password, unique id.
bool activationRecord(ScanFaxRegistration& reg, const std::wstring& host, std::wstring& userId,
                      std::wstring& password, std::wstring& uniqueId)
{
    std::wstring data;
    if (!host.empty())
        XmlText::SetTagValue(data, L"devicename", host);
    std::wstring answer;
    if (reg.SendEvent(L"pcscansettings.actcred", L"get", data, &answer, 260) != 1) {
        plat::wipeSecret(answer);
        return false;
    }
    XmlText::GetTagValue(answer, L"userid", userId);
    XmlText::GetTagValue(answer, L"password", password);
    XmlText::GetTagValue(answer, L"uniqueid", uniqueId);
    plat::wipeSecret(answer);
    return true;
}

} // namespace

// Asks the single-user confirmation over the main window: kIdOk for "Use this device".
int UIManager::ConfirmSingleUser(const std::wstring& user)
{
    int answer = 2;
    SetModalDlgShown(1);
    RunOnGuiThread([&] {
        S2PCSingleUserConfirmDlg dlg(user, static_cast<QWidget*>(mainWindow_.load()));
        answer = dlg.DoModal();
    });
    SetModalDlgShown(0);
    return answer == 1 ? kIdOk : kIdCancel;
}

// The scan-to-PC account for an activation: stored when deregistering, saved for the device with
// automatic authentication, else the Scan ID dialog's; false when there is none.
bool UIManager::ScanAccountFor(const std::wstring& host, bool add, bool autoauth, bool panel,
                               std::wstring& userId, std::wstring& password)
{
    std::wstring text;
    if (GetScanLoginForDevice(L"", host, &text, add ? 0 : 1, add && autoauth ? 1 : 0, panel ? 1 : 0) < 0)
        return false;
    readCredentials(text, userId, password);
    plat::wipeSecret(text);
    return true;
}

// Registers (add) or deregisters this computer for scan-to-PC at a network device with a panel.
bool UIManager::ActivateScanToPcPanelDevice(const std::wstring& host, bool add, bool autoauth)
{
    std::wstring userId, password;
    if (!ScanAccountFor(host, add, autoauth, true, userId, password))
        return false;
    std::wstring pin = ScanFaxRegistration::PanelPin(password);
    plat::wipeSecret(password);
    ScanFaxRegistration reg(this);
    std::wstring storedUser, storedPassword, uniqueId;
    activationRecord(reg, host, storedUser, storedPassword, uniqueId);
    plat::wipeSecret(storedPassword);
    if (add && uniqueId.empty())
        uniqueId = ScanFaxRegistration::NewUniqueId();
    std::wstring result;
    bool ok = reg.RegisterScanToPc(host, userId, pin, uniqueId, add ? L"ADD" : L"DELETE", autoauth, &result);
    plat::wipeSecret(pin);
    return ok;
}

// Registers (add) or deregisters this computer for scan-to-PC at a network device without a panel;
// a device held by another user is taken over when the user confirms.
bool UIManager::ActivateScanToPcNoPanelDevice(const std::wstring& host, bool add, bool autoauth)
{
    std::wstring userId, password;
    if (!ScanAccountFor(host, add, autoauth, false, userId, password))
        return false;
    ScanFaxRegistration reg(this);
    bool ok = false;
    if (add) {
        std::wstring uniqueId = ScanFaxRegistration::NewUniqueId();
        std::wstring result;
        ok = reg.RegisterScanToPc(host, userId, password, uniqueId, L"ADD", false, &result);
        if (!ok && result == L"REGI_BY" && !autoauth) {
            std::wstring current;
            if (reg.CheckCurrentScanUser(host, &current) && current != L"__NO_USER__" &&
                ConfirmSingleUser(current) == kIdOk)
                ok = reg.RegisterScanToPc(host, userId, password, uniqueId, L"OVERWRITE", false, &result);
        }
    } else {
        std::wstring storedUser, storedPassword, uniqueId;
        activationRecord(reg, host, storedUser, storedPassword, uniqueId);
        plat::wipeSecret(storedPassword);
        std::wstring result;
        ok = reg.RegisterScanToPc(host, userId, password, uniqueId, L"DELETE", false, &result);
    }
    plat::wipeSecret(password);
    return ok;
}

// Sends a scan-to-PC request of the type to the USB device the tag text names (vid, pid, model).
bool UIManager::UsbScanToPcRequest(const std::wstring& type, const std::wstring& deviceTags,
                                   std::wstring* result, std::wstring* user, bool silent)
{
    std::wstring request = ScanFaxRegistration::UsbScanToPcRequest(type);
    std::wstring vid, pid, model;
    XmlText::GetTagValue(deviceTags, L"vid", vid);
    XmlText::GetTagValue(deviceTags, L"pid", pid);
    XmlText::GetTagValue(deviceTags, L"model", model);
    QVR::DeviceIO::QVRUSBDevInfo info(static_cast<std::uint16_t>(StringUtil::ParseNumber(vid)),
                                      static_cast<std::uint16_t>(StringUtil::ParseNumber(pid)), model);
    QVR::DeviceIO::QVRDevice device;
    std::wstring reply;
    if (!device.Initialize(info) || !device.RegisterUserForScan2PC(request, reply))
        return false;
    RegistrationReply r;
    std::wstring word;
    if (!r.ReadResult(reply, L"S2PC_Regi", &word))
        return false;
    if (result != nullptr)
        *result = word;
    bool check = type == L"CHECK_CURRENT_USER";
    std::wstring holder = r.Attribute(check ? L"Current_User" : L"RegiBy");
    if (user != nullptr)
        *user = holder;
    if (RegistrationReply::IsSuccess(word))
        return true;
    if (word == L"REGI_BY")
        return false;
    if (check && !holder.empty())
        return false;
    if (!silent)
        ScanFaxRegistration(this).ShowTranslated(ScanFaxRegistration::kNotResponding,
                                                 ScanFaxRegistration::kIconInformation);
    return false;
}

// Replaces the Scan ID and PIN of this computer's registration at a network device; the old
// registration is restored when the new one is refused.
bool UIManager::ChangeScanToPcCredentials(const std::wstring& host, bool panel)
{
    ScanFaxRegistration reg(this);
    std::wstring oldUser, oldPassword, uniqueId;
    activationRecord(reg, L"", oldUser, oldPassword, uniqueId);
    if (uniqueId.empty()) {
        plat::wipeSecret(oldPassword);
        return false;
    }
    std::wstring oldPin = panel ? ScanFaxRegistration::PanelPin(oldPassword) : oldPassword;
    plat::wipeSecret(oldPassword);
    std::wstring text;
    if (GetScanLogin(L"", &text, 0, panel ? 1 : 0) < 0) {
        plat::wipeSecret(oldPin);
        return false;
    }
    std::wstring newUser, newPassword;
    readCredentials(text, newUser, newPassword);
    plat::wipeSecret(text);
    std::wstring newPin = panel ? ScanFaxRegistration::PanelPin(newPassword) : newPassword;
    plat::wipeSecret(newPassword);
    bool ok = false;
    std::wstring result;
    if (!newUser.empty() &&
        reg.RegisterScanToPc(host, oldUser, oldPin, uniqueId, L"DELETE", false, &result)) {
        ok = reg.RegisterScanToPc(host, newUser, newPin, uniqueId, L"ADD", false, &result);
        if (!ok)
            reg.RegisterScanToPc(host, oldUser, oldPin, uniqueId, L"ADD", false, &result);
    }
    plat::wipeSecret(oldPin);
    plat::wipeSecret(newPin);
    return ok;
}
