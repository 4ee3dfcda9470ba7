#include "tray/TrayIcon.h"

#include <cstdio>
#include <vector>

#include "common/Registry.h"
#include "common/TavTrayBalloon.h"
#include "plat/clock.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "tavrecords/TavRecords.h"
#include "tavrecords/TavTaskLookup.h"
#include "tray/Pennant_Helper.h"

// The callback class named by the auto-power-off balloon.
static constexpr CLSID CLSID_TavTaskNotifyCallback =
    plat::com::guid("{C2998D82-0650-445E-8DD5-24885C9BBDD3}");

// Fields reset; the product key read from the OEM file.
TrayIcon::TrayIcon(ComPtr<ITavTaskManager> server)
    : server_(std::move(server)),
      userKeyProduct_(Pennant_Helper::OemProperty(L"oem.paths.registry.properties.userkeyproduct"))
{
}

// Reads the "Icon" element and the pending-balloon flag.
bool TrayIcon::Initialize()
{
    plat::xml::DocPtr doc = Pennant_Helper::LoadTrayXml();
    xmlNode* icon = doc ? Pennant_Helper::TrayElement(doc.get(), "Icon") : nullptr;
    if (icon == nullptr)
        return false;
    plat::trace("Debug: XML File is available\n");
    balloonCanShow_ = get_balloncanshow();
    auto text = [&](const char* name) { return plat::fromUtf8(plat::xml::attributeOr(icon, name)); };
    iconId_ = Pennant_Helper::Decimal(text("id"));
    iconIndex_ = Pennant_Helper::Decimal(text("index"));
    taskId_ = static_cast<ULONG>(Pennant_Helper::Decimal(text("taskid")));
    std::wstring path = Pennant_Helper::ResolveOemKey(text("path"));
    iconPath_ = path.empty() ? path : Pennant_Helper::ResolveFilePath(path);
    tooltip_ = Pennant_Helper::ResolveOemKey(text("tooltip"));
    commonMenuKey_ = Pennant_Helper::ResolveOemKey(text("cmnmenu"));
    initialized_ = true;
    return true;
}

// Deletes the task when there is one.
HRESULT TrayIcon::UnInitialize()
{
    if (!initialized_ || taskId_ == 0)
        return E_FAIL;
    return Unregister();
}

// The two records of the icon.
bool TrayIcon::BuildRecords(const std::wstring& path, LONG index, const std::wstring& tooltip, BYTE* monitor,
                            ULONG& monitorSize, BYTE* action, ULONG& actionSize) const
{
    return Pennant_Helper::FillTavTrayMonitor(monitorSize, monitor, path, TAV_MONITOR_TYPE_TRAY_ICON, index,
                                              iconId_, commonMenuKey_, tooltip) &&
           Pennant_Helper::FillTavInvokeAction(actionSize, action);
}

// One icon task; its number kept in the object and the user's SystemTray.xml. A stored number the
// server no longer knows (its task file was lost) is dropped and the icon made again.
HRESULT TrayIcon::Register(ULONG& taskId)
{
    if (!initialized_)
        return E_FAIL;
    if (taskId_ > 0 && server_ && TavTaskForgotten(server_.get(), taskId_)) {
        plat::tracef("TrayIcon::Register: the server does not know task %lu, the icon is made again",
                     static_cast<unsigned long>(taskId_));
        taskId_ = 0;
    }
    if (taskId_ > 0) {
        taskId = taskId_;
        return E_FAIL;
    }
    if (!server_)
        return E_FAIL;
    std::vector<BYTE> monitor(Tav::MONITOR_BUFFER_SIZE);
    std::vector<BYTE> action(Tav::ACTION_BUFFER_SIZE);
    ULONG monitorSize = Tav::MONITOR_BUFFER_SIZE;
    ULONG actionSize = Tav::ACTION_BUFFER_SIZE;
    ULONG made = 0;
    if (!BuildRecords(iconPath_, iconIndex_, tooltip_, monitor.data(), monitorSize, action.data(),
                      actionSize) ||
        FAILED(server_->CreateTask(4, monitorSize, monitor.data(), actionSize, action.data(), &made)) ||
        made == 0) {
        taskId = 0;
        return E_FAIL;
    }
    taskId_ = made;
    taskId = made;
    Pennant_Helper::StoreTrayAttribute("Icon", "taskid", std::to_wstring(made));
    return S_OK;
}

// Deletes the task; its number goes only when the deletion succeeded or the server no longer has
// the task.
HRESULT TrayIcon::Unregister()
{
    if (!initialized_ || !server_ || taskId_ == 0)
        return E_FAIL;
    HRESULT hr = server_->DeleteTask(taskId_);
    if (hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND))
        hr = S_OK;
    if (SUCCEEDED(hr)) {
        taskId_ = 0;
        Pennant_Helper::StoreTrayAttribute("Icon", "taskid", L"0");
    }
    return hr;
}

// A new record for the running task; the object and the file keep theirs.
HRESULT TrayIcon::Update(const std::wstring& iconPath, LONG iconIndex, const std::wstring& tooltip)
{
    if (!initialized_ || !server_ || taskId_ == 0)
        return E_FAIL;
    ComPtr<ITavTaskInfo> info;
    HRESULT hr = server_->GetTaskInfo(taskId_, info.put());
    if (FAILED(hr))
        return hr;
    info->Stop();
    std::vector<BYTE> monitor(Tav::MONITOR_BUFFER_SIZE);
    std::vector<BYTE> action(Tav::ACTION_BUFFER_SIZE);
    ULONG monitorSize = Tav::MONITOR_BUFFER_SIZE;
    ULONG actionSize = Tav::ACTION_BUFFER_SIZE;
    if (BuildRecords(iconPath, iconIndex, tooltip, monitor.data(), monitorSize, action.data(), actionSize))
        info->SetMonitor(monitorSize, monitor.data());
    return info->Start();
}

// Start or Stop of the icon task.
HRESULT TrayIcon::ShowTrayIcon(bool show)
{
    if (!initialized_ || !server_ || taskId_ == 0)
        return E_FAIL;
    std::printf("Task id:%lu\n", static_cast<unsigned long>(taskId_));
    ComPtr<ITavTaskInfo> info;
    HRESULT hr = server_->GetTaskInfo(taskId_, info.put());
    if (FAILED(hr)) {
        plat::tracef("Debug: ShowTrayIcon:GetTaskInfo fails: HR=%ld\n", static_cast<long>(hr));
        std::printf("\n Error: failed with error %ld: %s\n", static_cast<long>(hr), "the task is not known");
        return hr;
    }
    plat::trace("Debug: ShowTrayIcon:GetTaskInfo success\n");
    return show ? info->Start() : info->Stop();
}

// The balloon interface's prepare and show calls.
HRESULT TrayIcon::Balloon(ULONG timeoutMs, ULONG kind, const CLSID& clickClass, const std::wstring& text,
                          const std::wstring& title)
{
    ComPtr<ITavTrayBalloon> balloon;
    HRESULT hr = CreateTavServerObject(ITavTrayBalloon::iid, balloon.putVoid());
    if (FAILED(hr) || !balloon)
        return FAILED(hr) ? hr : E_FAIL;
    if (taskId_ == 0)
        return E_FAIL;
    balloon->PrepareBalloon(iconId_);
    return balloon->ShowBalloon(iconId_, timeoutMs, kind, 0, &clickClass, &clickClass, text.c_str(),
                                title.c_str());
}

// The problem balloon for 1000 ms, a click going to the alert program.
HRESULT TrayIcon::ShowBallon(const std::wstring& text, const std::wstring& title)
{
    return Balloon(kProblemBalloonMs, 0, CLSID_QVRAlert, text, title);
}

// The auto-power-off balloon for 15000 ms; its time kept for IsAPOBalloonOpen.
HRESULT TrayIcon::ShowBallonAPO(ULONG kind, const std::wstring& text, const std::wstring& title)
{
    HRESULT hr = Balloon(kApoBalloonMs, kind, CLSID_TavTaskNotifyCallback, text, title);
    SaveAPOBalloonTime();
    return hr;
}

// The notice, as long as the auto-power-off balloon.
HRESULT TrayIcon::ShowNotice(ULONG kind, const std::wstring& text, const std::wstring& title)
{
    return Balloon(kApoBalloonMs, kind, CLSID_QVRAlert, text, title);
}

// The hide call of the balloon interface.
HRESULT TrayIcon::HideBallon()
{
    ComPtr<ITavTrayBalloon> balloon;
    HRESULT hr = CreateTavServerObject(ITavTrayBalloon::iid, balloon.putVoid());
    if (FAILED(hr) || !balloon)
        return FAILED(hr) ? hr : E_FAIL;
    if (taskId_ == 0)
        return E_FAIL;
    balloon->HideBalloon(iconId_);
    return S_OK;
}

// HKCU\<userkeyproduct>\<name>.
std::wstring TrayIcon::ProductValue(const wchar_t* name) const
{
    return rootText_ + L"\\" + userKeyProduct_ + L"\\" + name;
}

// 1 or 0 into an existing product key.
HRESULT TrayIcon::set_balloncanshow(bool pending)
{
    Registry::WriteDWORD(ProductValue(L"ballooncanshow"), pending ? 1 : 0);
    balloonCanShow_ = pending;
    return S_OK;
}

// The pending flag of the registry.
bool TrayIcon::get_balloncanshow() const
{
    return Registry::ReadDWORD(ProductValue(L"ballooncanshow")) == 1;
}

// The product key made when missing, then the tick count.
void TrayIcon::SaveAPOBalloonTime()
{
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, userKeyProduct_, KEY_WRITE) == ERROR_SUCCESS)
        key.setDword(L"apoballoonshowtime", plat::tickCount());
}

// Age by unsigned 32-bit arithmetic, so a wrapped counter still gives the right age.
bool TrayIcon::IsAPOBalloonOpen() const
{
    DWORD shown = Registry::ReadDWORD(ProductValue(L"apoballoonshowtime"));
    if (shown == 0)
        return false;
    return static_cast<std::uint32_t>(plat::tickCount() - shown) <= kApoBalloonMs;
}
