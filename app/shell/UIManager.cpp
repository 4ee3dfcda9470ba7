#include "UIManager.h"

#include <OEMFramework/COEMManager.h>

#include "PwrnapLibrary.h"

#include "common/Singleton.h"
#include "common/XmlText.h"
#include "plat/registry.h"
#include "plat/trace.h"

// The process-wide UI manager, created on first call.
UIManager* UIManager::Instance()
{
    return Singleton<UIManager>::Instance();
}

namespace {

// Removes blanks at both ends of a text.
std::wstring trimBlanks(const std::wstring& s)
{
    std::size_t b = s.find_first_not_of(L' ');
    if (b == std::wstring::npos)
        return std::wstring();
    std::size_t e = s.find_last_not_of(L' ');
    return s.substr(b, e - b + 1);
}

} // namespace

// Fills the record from the selected device, or sets only its unique id to 0 when none is selected.
int UIManager::GetSelectedDevice(DeviceData& device)
{
    std::lock_guard<std::mutex> l(lock_);
    if (!selectedValid_) {
        device.uniqueid = 0;
        return selectedValid_;
    }
    device = selected_;
    device.modelname = trimBlanks(selected_.modelname);
    return 1;
}

// Makes the entry the selected device.
void UIManager::SetSelectedDevice(const DeviceData& entry)
{
    std::lock_guard<std::mutex> l(lock_);
    selected_ = entry;
    selectedValid_ = 1;
}

// Forgets the selected device.
void UIManager::ClearSelectedDevice()
{
    std::lock_guard<std::mutex> l(lock_);
    selected_ = DeviceData();
    selectedValid_ = 0;
}

// Fills the record for the selected device.
void UIManager::GetCurrentDevice(DeviceData& device)
{
    GetSelectedDevice(device);
}

// Publishes the login manager; returns 1.
int UIManager::Initialize(int mode)
{
    (void)mode;
    g_loginMgr.store(this);
    return 1;
}

// Clears the published login manager and frees the power-save library; returns 1.
int UIManager::UnInitialize(int unused)
{
    (void)unused;
    ILoginMgr* self = this;
    g_loginMgr.compare_exchange_strong(self, nullptr);
    PwrnapLibrary::DestroyInstance();
    return 1;
}

// Whether the selected USB device is in power save: the library answers 1.
bool UIManager::IsUSBDeviceInPowerSave()
{
    DeviceData d;
    if (GetSelectedDevice(d) != 1 || !d.isusb)
        return false;
    return PwrnapLibrary::Instance()->IsUSBInPowerSave(d.modelname, d.portname) == 1;
}

// Whether the selected network device is asleep; a device that does not answer is not asked.
bool UIManager::IsNetworkDeviceInPowerSave()
{
    DeviceData d;
    if (GetSelectedDevice(d) != 1 || d.isusb || d.status == 5)
        return false;
    return PwrnapLibrary::Instance()->IsNetworkInPowerSave(d.ipaddress);
}

// Wakes the selected USB device when it sleeps; 0 for a device that is not USB.
int UIManager::WakeUpUSBDevice()
{
    DeviceData d;
    if (GetSelectedDevice(d) != 1 || !d.isusb)
        return 0;
    return PwrnapLibrary::Instance()->WakeUpUSBIfAsleep(d.modelname, d.portname);
}

// The OEM manager's model code, loading its description on first use.
long UIManager::GetModelCode(const std::wstring& modelName, std::wstring& code)
{
    std::lock_guard<std::mutex> l(oemLock_);
    if (!oemLoaded_) {
        m_oem.Initialize();
        oemLoaded_ = true;
    }
    return m_oem.GetModelCode(modelName, code);
}

// Shows a message box (through the test hook while no window system is present).
int UIManager::ShowMessageBox(const std::wstring& text, unsigned type, void* owner)
{
    (void)owner;
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> l(hookLock_);
        hook = messageBoxHook_;
    }
    SetModalDlgShown(1);
    int answer = 0;
    if (hook)
        answer = hook(text, type);
    else
        plat::trace(L"UIManager::ShowMessageBox: no box can be shown: " + text);
    SetModalDlgShown(0);
    return answer;
}

// Sets or clears the modal-dialog flag.
void UIManager::SetModalDlgShown(int flag)
{
    modalDlgShown_.store(flag);
}

// The modal-dialog flag.
int UIManager::IsModalDlgShown()
{
    return modalDlgShown_.load();
}

namespace {

// Overwrites a text before it is freed.
void wipe(std::wstring& s)
{
    volatile wchar_t* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

} // namespace

// Device credentials: stored ones (mode 1), or the login dialog's (mode 0).
long UIManager::GetLoginInfo(const std::wstring& key, std::wstring& credentials, int mode)
{
    (void)key;
    if (mode == 0) {
        LoginDialogHook hook;
        {
            std::lock_guard<std::mutex> l(hookLock_);
            hook = loginDialogHook_;
        }
        std::wstring userid, password;
        SetModalDlgShown(1);
        bool ok = hook && hook(userid, password);
        SetModalDlgShown(0);
        if (!ok) {
            wipe(password);
            return 1;
        }
        StoreDeviceLogin(userid, password);
        wipe(password);
    }
    std::lock_guard<std::mutex> l(loginLock_);
    if (!storedLogin_)
        return kNoLoginStored;
    std::wstring text;
    XmlText::SetTagValue(text, L"userid", storedLogin_->first);
    XmlText::SetTagValue(text, L"password", storedLogin_->second);
    credentials.swap(text);
    wipe(text);
    return 0;
}

// Keeps the device login.
void UIManager::StoreDeviceLogin(const std::wstring& userid, const std::wstring& password)
{
    std::lock_guard<std::mutex> l(loginLock_);
    if (storedLogin_)
        wipe(storedLogin_->second);
    storedLogin_.emplace(userid, password);
}

// Forgets the stored device login.
void UIManager::ClearDeviceLogin()
{
    std::lock_guard<std::mutex> l(loginLock_);
    if (storedLogin_)
        wipe(storedLogin_->second);
    storedLogin_.reset();
}

// Installs or removes the message-box test hook.
void UIManager::SetMessageBoxTestHook(MessageBoxHook hook)
{
    std::lock_guard<std::mutex> l(hookLock_);
    messageBoxHook_ = std::move(hook);
}

// Installs or removes the login-dialog test hook.
void UIManager::SetLoginDialogTestHook(LoginDialogHook hook)
{
    std::lock_guard<std::mutex> l(hookLock_);
    loginDialogHook_ = std::move(hook);
}

// The SNMP read community: the product code's value under the OEM's SNMP key of the current user.
std::wstring UIManager::GetSnmpCommunity()
{
    std::wstring keyPath, valueName;
    {
        std::lock_guard<std::mutex> l(communityLock_);
        if (communityKey_.empty() || communityValue_.empty()) {
            COEMManager oem;
            oem.Initialize();
            if (communityKey_.empty())
                oem.getPropertyValue(enAgentCategoryOEM, L"oem.paths.registry.properties.snmpcommunityname",
                                     communityKey_);
            if (communityValue_.empty())
                oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", communityValue_);
            oem.UnInitialize();
        }
        keyPath = communityKey_;
        valueName = communityValue_;
    }
    if (keyPath.empty())
        return std::wstring();
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, keyPath, KEY_READ) != ERROR_SUCCESS)
        return std::wstring();
    DWORD type = REG_NONE;
    std::optional<std::vector<BYTE>> raw = key.getBinary(valueName, &type);
    if (!raw || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::wstring();
    // At most 260 bytes of UTF-16 text with its terminator.
    std::optional<std::wstring> text = key.getString(valueName);
    if (!text || (text->size() + 1) * 2 > 260)
        return std::wstring();
    return *text;
}
