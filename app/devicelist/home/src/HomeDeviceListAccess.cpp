#include "home/HomeDeviceListAccess.h"

#include <chrono>
#include <cwctype>
#include <memory>
#include <vector>

#include "common/DeviceData.h"
#include "devicelist/DeviceList.h"
#include "devicelist/QVRNetDeviceInfo.h"
#include "devicelist/QVRUsbDeviceInfo.h"
#include "home/CDeviceListHomeView.h"
#include "home/HomePage.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "uimanager/IUIManager.h"

#include <QMetaObject>
#include <QObject>

namespace {

std::mutex g_sinkLock;
HomeDeviceListAccess::StatusSink g_sink;

// Hands one device's status to the sink, if one is set.
void report(int uniqueId, int status)
{
    std::lock_guard<std::mutex> l(g_sinkLock);
    if (g_sink)
        g_sink(uniqueId, status);
}

// The leading decimal number of the text; 0 when it starts with none.
int leadingNumber(const std::wstring& text)
{
    long long value = 0;
    for (wchar_t c : text) {
        if (!std::iswdigit(c))
            break;
        value = value * 10 + (c - L'0');
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<int>(value);
}

} // namespace

// Replaces the sink under its lock.
void HomeDeviceListAccess::SetStatusSink(StatusSink sink)
{
    std::lock_guard<std::mutex> l(g_sinkLock);
    g_sink = std::move(sink);
}

HomeDeviceListAccess::HomeDeviceListAccess(DeviceList* list, IUIManager* ui)
    : list_(list), ui_(ui), context_(std::make_unique<QObject>())
{
}

// No worker outlives the object; an answer still queued goes with the context.
HomeDeviceListAccess::~HomeDeviceListAccess()
{
    StopSelection();
    context_.reset();
    StopStatusPass();
    if (loader_.joinable())
        loader_.join();
}

// The worker fills the list and closes the dialog; the UI thread waits for it, bounded, once
// the dialog has returned. Both lists go into the answer: after the first fill the active one is
// empty, after the advanced screen it holds the answering devices.
std::wstring HomeDeviceListAccess::LoadOfflineDevices()
{
    JoinLoader();
    if (loader_.joinable()) {
        plat::trace(L"HomeDeviceListAccess::LoadOfflineDevices: the earlier fill still runs");
        return CurrentDeviceListXml();
    }
    {
        std::lock_guard<std::mutex> l(lock_);
        loadDone_ = false;
    }
    loader_ = std::thread([this] {
        list_->AddInitialPrintersToDeviceList();
        if (ui_ != nullptr)
            ui_->CloseLoadingDialog(kProgressDialog);
        std::lock_guard<std::mutex> l(lock_);
        loadDone_ = true;
        loaded_.notify_all();
    });
    if (ui_ != nullptr)
        ui_->ShowLoadingDialog(kProgressKind, kProgressDialog);
    bool done = false;
    {
        std::unique_lock<std::mutex> l(lock_);
        done = loaded_.wait_for(l, std::chrono::milliseconds(kLoadWaitMs), [this] { return loadDone_; });
    }
    if (done)
        loader_.join();
    else
        plat::trace(L"HomeDeviceListAccess::LoadOfflineDevices: the fill did not end in time");
    return CurrentDeviceListXml();
}

// Joins the loader once it has ended.
void HomeDeviceListAccess::JoinLoader()
{
    bool done = false;
    {
        std::lock_guard<std::mutex> l(lock_);
        done = loadDone_;
    }
    if (done && loader_.joinable())
        loader_.join();
}

// One pass at a time: a request while a pass runs is covered by it. A pass that was told to stop
// is waited for before the next one starts.
bool HomeDeviceListAccess::StartStatusPass()
{
    {
        std::lock_guard<std::mutex> l(lock_);
        if (passRunning_ && list_->GetHomeRefreshFlag())
            return false;
    }
    if (pass_.joinable())
        pass_.join();
    list_->SetHomeRefreshFlag();
    {
        std::lock_guard<std::mutex> l(lock_);
        passRunning_ = true;
    }
    pass_ = std::thread([this] { StatusPassThread(); });
    return true;
}

// Clears the flag, so the pass ends before its next device, and joins it.
void HomeDeviceListAccess::StopStatusPass()
{
    list_->ClearHomeRefreshFlag();
    if (pass_.joinable())
        pass_.join();
}

// Whether the pass has not finished.
bool HomeDeviceListAccess::IsStatusPassRunning()
{
    std::lock_guard<std::mutex> l(lock_);
    return passRunning_;
}

// Each inactive device's status from its probe, stored in the list and reported in order.
void HomeDeviceListAccess::StatusPassThread()
{
    std::vector<PrinterInfo> copy;
    list_->GetInactiveDeviceList(copy);
    for (PrinterInfo& entry : copy) {
        if (!list_->GetHomeRefreshFlag())
            break;
        if (entry.isusb != 0 && (!list_->WaitForUsbInfoReads([this] {
                return !list_->GetHomeRefreshFlag();
            }) || list_->IsUsbInUse(entry.uniqueid)))
            continue;
        int status = 5;
        std::unique_ptr<IDeviceInfo> probe;
        if (entry.isusb != 0)
            probe = std::make_unique<QVRUsbDeviceInfo>(&entry);
        else
            probe = std::make_unique<QVRNetDeviceInfo>(&entry);
        probe->RefreshStatus(&status, false);
        entry.status = static_cast<std::uint32_t>(status);
        list_->UpdateDevice(entry);
        report(entry.uniqueid, status);
    }
    std::lock_guard<std::mutex> l(lock_);
    passRunning_ = false;
}

// The selected record's id when it is a listed device.
int HomeDeviceListAccess::SelectedRecordId()
{
    PrinterInfo selected;
    int valid = 0;
    list_->GetSelectedPrinter(selected, valid);
    if (valid == 0)
        return -1;
    return list_->GetDeviceUniqueId(selected.isusb != 0 ? selected.portname : selected.ipaddress);
}

// The selected record, the device list's own selection, then the first device.
int HomeDeviceListAccess::GetSelectedPrinterId()
{
    int id = SelectedRecordId();
    if (id == -1)
        id = list_->GetSelectedDeviceId();
    if (id == -1)
        id = list_->GetFirstDeviceId();
    return id;
}

// The selected record, then the first device.
int HomeDeviceListAccess::GetRefreshedSelectionId()
{
    int id = SelectedRecordId();
    return id != -1 ? id : list_->GetFirstDeviceId();
}

// The picked device is the selected one at once; the worker asks it.
std::wstring HomeDeviceListAccess::SelectDevice(const std::wstring& data)
{
    const int id = leadingNumber(data);
    const PrinterInfo entry = id > 0 ? list_->FindDeviceUsingID(id) : PrinterInfo{};
    if (id <= 0 || entry.uniqueid == 0)
        return L"nochange#false";
    SelectionJob job;
    job.serial = ++selectSerial_;
    job.read = list_->BeginSelection(entry, false);
    list_->AssignSelectedPrinter(entry);
    {
        std::lock_guard<std::mutex> l(lock_);
        if (selectQuit_)
            return L"nochange#false";
        selectJob_ = std::move(job);
        if (!selector_.joinable())
            selector_ = std::thread([this] { SelectionThread(); });
    }
    selectWake_.notify_one();
    return L"reading#false";
}

// The status, then what selecting reads; a pick that came meanwhile is read next.
void HomeDeviceListAccess::SelectionThread()
{
    for (;;) {
        SelectionJob job;
        {
            std::unique_lock<std::mutex> l(lock_);
            selectWake_.wait(l, [this] { return selectQuit_ || selectJob_.has_value(); });
            if (selectQuit_)
                return;
            job = std::move(*selectJob_);
            selectJob_.reset();
        }
        PrinterInfo entry = job.read.record;
        const bool changed = list_->RefreshDeviceStatus(entry);
        job.read.record = entry;
        list_->ReadSelection(job.read);
        {
            std::lock_guard<std::mutex> l(lock_);
            if (selectQuit_ || selectJob_.has_value())
                continue;
        }
        QMetaObject::invokeMethod(
            context_.get(),
            [this, job, entry, changed] { TakeSelection(job.serial, job.read, entry, changed); },
            Qt::QueuedConnection);
    }
}

// The status word when the status changed, else "nochange"; then the new model name or "false".
void HomeDeviceListAccess::TakeSelection(unsigned serial, DeviceList::SelectionRead read, PrinterInfo entry,
                                         bool changed)
{
    if (serial != selectSerial_ || list_->FindDeviceUsingID(entry.uniqueid).uniqueid == 0)
        return;
    const PrinterInfo before = entry;
    list_->FinishSelection(read, entry);
    list_->AssignSelectedPrinter(entry);
    const bool modelChanged = plat::toLower(entry.fullmodelname) != plat::toLower(before.fullmodelname);
    std::wstring answer = L"nochange";
    if (changed)
        answer = HomePage::StatusWord(static_cast<unsigned>(entry.status)).value_or(L"");
    if (modelChanged && ui_ != nullptr) {
        DeviceData device;
        ui_->GetSelectedDevice(&device);
        answer += L"#" + device.fullmodelname;
    } else {
        answer += L"#false";
    }
    HomePage::CallScript(ui_, L"SelectionRead", {std::to_wstring(entry.uniqueid), answer});
}

// Asks the selection worker to end and joins it; an answer still queued is dropped, and a later
// pick starts a new worker.
void HomeDeviceListAccess::StopSelection()
{
    ++selectSerial_;
    {
        std::lock_guard<std::mutex> l(lock_);
        selectQuit_ = true;
        selectJob_.reset();
    }
    selectWake_.notify_one();
    if (selector_.joinable())
        selector_.join();
    std::lock_guard<std::mutex> l(lock_);
    selectQuit_ = false;
}

// The spooler refresh, then the list document, then the save with notification.
std::wstring HomeDeviceListAccess::BuildDeviceListXml()
{
    list_->RefreshPrinterList();
    std::wstring xml = CurrentDeviceListXml();
    list_->SaveDeviceListToConfig(true);
    return xml;
}

// The active list, then the inactive one.
std::wstring HomeDeviceListAccess::CurrentDeviceListXml()
{
    std::vector<PrinterInfo> active;
    std::vector<PrinterInfo> inactive;
    list_->GetActiveDeviceList(active);
    list_->GetInactiveDeviceList(inactive);
    return CDeviceListHomeView::WriteDeviceListXml(active, inactive);
}
