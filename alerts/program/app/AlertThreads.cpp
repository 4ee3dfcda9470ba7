// The alert windows' and the alert list's threads, started, woken and ended by the event executive.
#include <memory>
#include <utility>

#include "AlertThread.h"
#include "CAlertWindow.h"
#include "CQVRAlertApp.h"
#include "alertbase/FunctionTrace.h"
#include "alertcore/AlertListLogicClass.h"
#include "alertcore/CQVRPopupDlg.h"
#include "alertcore/EventExecutive.h"
#include "alertcore/GuiQueue.h"
#include "alertcore/SortedAlertList.h"
#include "alertcore/UIManager.h"
#include "plat/clock.h"
#include "plat/trace.h"

namespace Alert {

namespace {

// The time an ending window waits before it goes.
constexpr std::uint64_t kExitWaitMs = 2000;

// Whether the program may end: no window listed, no alert list, no callback running.
bool nothingLeft(CQVRAlertApp& app, bool listCounts)
{
    std::lock_guard<std::mutex> l(app.registry);
    return app.windowThreads.empty() && (!listCounts || !app.listThread) && !app.callbackInProgress;
}

// A window's thread: its window, its messages, and its end.
void AlertWindowProc(EventExecutive::Event event, AlertThread& self)
{
    FunctionTrace trace(L"EventExecutive::AlertWindowProc");
    CQVRAlertApp& app = CQVRAlertApp::Instance();
    {
        CAlertWindow window;
        trace.Log(L"EventExecutive::AlertWindowProc ScopedLock");
        window.Initialize(std::move(event), &self);
        window.Create();
        for (bool running = true; running;) {
            ThreadMessage m = self.Get();
            switch (m.message) {
            case WM_EVENT_NOTIFY:
                trace.Log(L"EventExecutive::AlertWindowProc On WM_EVENT_NOTIFY");
                window.Show();
                break;
            case WM_EVENT_HIDE:
                window.Hide();
                break;
            case WM_PAGE_EVENT:
                window.RunPageEvent(m.event, m.data);
                break;
            case WM_THREAD_EXIT: {
                trace.Log(L"EventExecutive::AlertWindowProc On WM_THREAD_EXIT");
                // The entry goes before the wait, so a new event for the device starts a new window
                // rather than reaching this ending one.
                std::shared_ptr<AlertThread> mine;
                {
                    std::lock_guard<std::mutex> l(app.registry);
                    for (auto it = app.windowThreads.begin(); it != app.windowThreads.end(); ++it) {
                        if (it->second.get() == &self) {
                            trace.Log(L"EventExecutive::AlertWindowProc Thread ID found to remove from the List");
                            mine = std::move(it->second);
                            app.windowEvents.erase(it->first);
                            app.windowThreads.erase(it);
                            trace.Log(L"EventExecutive::AlertWindowProc - Device Removed from List ");
                            break;
                        }
                    }
                }
                app.Retire(std::move(mine));
                plat::sleepMs(kExitWaitMs);
                window.Destroy();
                running = false;
                break;
            }
            case WM_QUIT_THREAD:
                running = false;
                break;
            default:
                break;
            }
        }
    }
    if (nothingLeft(app, true)) {
        trace.Log(L"EventExecutive::AlertWindowProc 2 - Device List and UIThreadID is empty Terminating the Thread");
        app.PostQuit();
    }
}

// The alert list's thread: its hidden popup, its messages, and its end.
void AlertListProc(EventExecutive& exec, AlertThread& self)
{
    CQVRAlertApp& app = CQVRAlertApp::Instance();
    UIManager* manager = UIManager::Instance();
    wchar_t result[1024] = {};
    const std::wstring data = std::wstring(L"<dlgdata><screenid>") + UIManager::kAlertListScreen +
                              L"</screenid><display>false</display></dlgdata>";
    manager->ShowModelessDlg(data.c_str(), result);
    bool shown = false;
    RunOnGuiThread([manager, &self, &shown] {
        if (CQVRPopupDlg* popup = manager->ModelessPopup()) {
            // Marked closing at once, so that a show from here on opens the list again.
            popup->SetCancelHandler([&self] {
                CQVRAlertApp& app = CQVRAlertApp::Instance();
                {
                    std::lock_guard<std::mutex> l(app.registry);
                    if (app.listThread.get() == &self)
                        app.listClosing = &self;
                }
                self.Post(WM_THREAD_EXIT);
            });
            shown = true;
        }
    });
    if (!shown) {
        plat::trace(L"EventExecutive::AlertListProc: showModelessDlg Failed!");
    } else {
        for (bool running = true; running;) {
            ThreadMessage m = self.Get();
            if (m.message == WM_EVENT_NOTIFY) {
                plat::trace(L"EventExecutive::AlertListProc: WM_EVENT_NOTIFY!");
                exec.UpdateAlertList();
            } else if (m.message == WM_EVENT_SHOW) {
                plat::trace(L"EventExecutive::AlertListProc: WM_EVENT_SHOW!");
                manager->SendMessageToScreen(UIManager::kAlertListScreen, CQVRPopupDlg::kBringToFront, 0, 0);
            } else if (m.message == WM_THREAD_EXIT || m.message == WM_QUIT_THREAD) {
                plat::trace(L"EventExecutive::AlertListProc: WM_THREAD_EXIT!");
                running = false;
            }
        }
        manager->DestroyModelessPopup();
    }
    bool again = false;
    bool fromTray = false;
    {
        std::lock_guard<std::mutex> l(app.registry);
        if (app.listThread.get() == &self)
            app.Retire(std::move(app.listThread));
        app.listThread.reset();
        if (app.listClosing == &self) {
            app.listClosing = nullptr;
            again = std::exchange(app.listAgain, false);
            fromTray = std::exchange(app.listAgainFromTray, false);
        }
    }
    if (again) {
        // Shown while it closed: a new list, as asked.
        plat::trace(L"EventExecutive::AlertListProc: shown while closing, opened again");
        EventExecutive* executive = &exec;
        PostToGui([executive, fromTray] { executive->ShowAlertList(1, 0, fromTray ? 1 : 0); });
    } else if (nothingLeft(app, false)) {
        plat::trace(L"EventExecutive::AlertListProc: Device List is empty posted the WM_QUIT!");
        app.PostQuit();
    }
    plat::trace(L"EventExecutive::AlertListProc: return 1!");
}

} // namespace

// A new thread for a device without a window, else the window woken.
int EventExecutive::ShowEventWindow()
{
    FunctionTrace trace(L"EventExecutive::ShowEventWindow");
    CQVRAlertApp& app = CQVRAlertApp::Instance();
    app.JoinRetired();
    const std::wstring key = DeviceKey(device_);
    std::lock_guard<std::mutex> l(app.registry);
    auto it = app.windowThreads.find(key);
    if (it == app.windowThreads.end()) {
        trace.Log(L"EventExecutive::ShowEventWindow new Device added in List");
        // The window takes the event it was started for; the tick asks its device for the job.
        const Event event = CurrentEvent();
        app.windowEvents[key] = event;
        app.windowThreads[key] =
            std::make_shared<AlertThread>([event](AlertThread& self) { AlertWindowProc(event, self); });
        trace.Log(L"EventExecutive::ShowEventWindow new Thread Created for new device");
    } else {
        trace.Log(L"EventExecutive::ShowEventWindow Posted the Message to existing Thread to update the change");
        it->second->Post(WM_EVENT_NOTIFY);
    }
    return 1;
}

// The device's window told to hide.
bool EventExecutive::HideEventWindow()
{
    CQVRAlertApp& app = CQVRAlertApp::Instance();
    const std::wstring key = DeviceKey(device_);
    std::lock_guard<std::mutex> l(app.registry);
    auto it = app.windowThreads.find(key);
    if (it == app.windowThreads.end())
        return false;
    it->second->Post(WM_EVENT_HIDE);
    return true;
}

// The list's thread started when there is none; the list woken, shown, or told of the device.
int EventExecutive::ShowAlertList(int showOnly, int needUpdate, int fromTray)
{
    plat::trace(L"EventExecutive::ShowAlertList: Start!");
    CQVRAlertApp& app = CQVRAlertApp::Instance();
    app.JoinRetired();
    std::shared_ptr<AlertThread> list;
    {
        std::lock_guard<std::mutex> l(app.registry);
        if (!app.listThread) {
            app.listThread =
                std::make_shared<AlertThread>([this](AlertThread& self) { AlertListProc(*this, self); });
            plat::trace(L"EventExecutive::ShowAlertList: New Thread Created!");
        } else if (app.listClosing == app.listThread.get()) {
            // The closing list takes no more messages: it opens again once it has gone.
            app.listAgain = true;
            app.listAgainFromTray = app.listAgainFromTray || (showOnly == 1 && fromTray == 1);
        }
        list = app.listThread;
    }
    if (showOnly == 1) {
        plat::trace(L"EventExecutive::ShowAlertList: showOnly!");
        list->Post(WM_EVENT_NOTIFY);
        if (fromTray == 1) {
            plat::trace(L"EventExecutive::ShowAlertList: showOnly, bFromTray!");
            list->Post(WM_EVENT_SHOW);
        }
        return 1;
    }
    DeviceStatusEntry entry;
    GetAlertXMLNode(CurrentEvent(), entry);
    device_.modelName = entry.device.modelName;
    const std::wstring key = DeviceKey(device_);
    if (needUpdate == 1) {
        plat::trace(L"EventExecutive::ShowAlertList: need_update!");
        list->Post(WM_EVENT_NOTIFY);
    }
    std::lock_guard<std::mutex> l(app.registry);
    auto it = app.listDevices.find(key);
    if (it != app.listDevices.end() && it->second == entry.statusText) {
        plat::trace(L"EventExecutive::ShowAlertList: Device found in the List ( UnExpected)!");
    } else {
        plat::trace(L"EventExecutive::ShowAlertList: Device not found in the List ( Expected)!");
        app.listDevices[key] = entry.statusText;
    }
    plat::trace(L"EventExecutive::ShowAlertList: End!");
    return 1;
}

// The device's state and its place in the alert list dropped.
int EventExecutive::RemoveCurrentDevice()
{
    FunctionTrace trace(L"EventExecutive::RemoveCurrentDevice");
    CQVRAlertApp& app = CQVRAlertApp::Instance();
    const std::wstring key = DeviceKey(device_);
    StateControl& states = AlertListLogicClass::Instance()->m_state_mgr;
    states.removeState(key);
    bool listed = false;
    bool empty = false;
    std::shared_ptr<AlertThread> list;
    {
        std::lock_guard<std::mutex> l(app.registry);
        listed = app.listDevices.erase(key) > 0;
        empty = app.listDevices.empty();
        list = app.listThread;
    }
    if (listed) {
        trace.Log(L"EventExecutive::RemoveCurrentDevice Device found in the List");
        DeviceStatusEntry entry;
        GetAlertXMLNode(CurrentEvent(), entry);
        SortedAlertList sorted([&states](const std::wstring& k) { return states.ActiveItems(k); });
        sorted.Remove(entry);
        if (list)
            list->Post(WM_EVENT_NOTIFY);
    }
    // The program ends with the last device only when nothing is shown: an open list stays until
    // the user closes it.
    if (empty && nothingLeft(app, true)) {
        trace.Log(L"EventExecutive::RemoveCurrentDevice - Ther are no active threads terminate the window");
        app.PostQuit();
    }
    return 1;
}

// The alert list page reloads.
int EventExecutive::UpdateAlertList()
{
    AlertListLogicClass::Instance()->ReloadPage();
    return 0;
}

} // namespace Alert
