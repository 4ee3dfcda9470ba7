#include "CQVRAlertApp.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>

#include "tray/AlertSettingsMgr.h"
#include "alertcore/AlertListLogicClass.h"
#include "alertcore/EventExecutive.h"
#include "alertbase/FunctionTrace.h"
#include "alertcore/UIManager.h"
#include "plat/trace.h"

namespace Alert {

// The process's one application.
CQVRAlertApp& CQVRAlertApp::Instance()
{
    static CQVRAlertApp app;
    return app;
}

// The alert list logic's state control gets its hooks before the logic exists.
bool CQVRAlertApp::InitUIMgr()
{
    FunctionTrace trace(L"CQVRAlertApp::InitUIMgr Begin");
    StateControl::Hooks hooks;
    hooks.alertListVisible = [] {
        wchar_t answer[8] = {};
        UIManager::Instance()->IsAlertListVisible(answer);
        return std::wstring(answer) == L"true";
    };
    hooks.jobPending = [this] { return WindowJobPending(); };
    hooks.quit = [this] { PostQuit(); };
    hooks.showAlertList = [this](const DeviceStatusEntry&) { m_evnt_mgr.ShowAlertList(0, 1, 0); };
    AlertListLogicClass::SetStateHooks(std::move(hooks));
    uiStarted = true;
    UIManager* manager = UIManager::Instance();
    manager->SetAlertListLogic(std::shared_ptr<ILogicClass>(AlertListLogicClass::Instance(), [](ILogicClass*) {}));
    manager->Initialize();
    {
        std::lock_guard<std::mutex> l(registry);
        listThread.reset();
    }
    return true;
}

// Queued to the main thread.
void CQVRAlertApp::PostQuit()
{
    ++quits_;
    if (quit_)
        quit_();
}

// Kept for joining.
void CQVRAlertApp::Retire(std::shared_ptr<AlertThread> thread)
{
    if (!thread)
        return;
    std::lock_guard<std::mutex> l(retiredLock_);
    retired_.push_back(std::move(thread));
}

// The ended threads joined; the others kept.
void CQVRAlertApp::JoinRetired()
{
    std::vector<std::shared_ptr<AlertThread>> done;
    {
        std::lock_guard<std::mutex> l(retiredLock_);
        for (auto it = retired_.begin(); it != retired_.end();) {
            if ((*it)->Ended() && !(*it)->IsCurrent()) {
                done.push_back(std::move(*it));
                it = retired_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& t : done)
        t->Join();
}

// Every window and the list told to end; the GUI thread keeps serving their calls while they do.
void CQVRAlertApp::EndAllThreads(int ms)
{
    std::vector<std::shared_ptr<AlertThread>> all;
    {
        std::lock_guard<std::mutex> l(registry);
        for (auto& [key, thread] : windowThreads)
            all.push_back(thread);
        windowThreads.clear();
        windowEvents.clear();
        if (listThread)
            all.push_back(listThread);
        listThread.reset();
        listClosing = nullptr;
        listAgain = listAgainFromTray = false;
    }
    {
        std::lock_guard<std::mutex> l(retiredLock_);
        for (auto& t : retired_)
            all.push_back(t);
        retired_.clear();
    }
    for (auto& t : all)
        t->Post(WM_QUIT_THREAD);
    const bool gui = QCoreApplication::instance() != nullptr &&
                     QThread::currentThread() == QCoreApplication::instance()->thread();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (auto& t : all) {
        while (!t->Ended() && std::chrono::steady_clock::now() < until) {
            if (gui)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!t->Ended())
            plat::trace(L"CQVRAlertApp::ExitInstance: a thread did not end in time");
        t->Join();
    }
}

// Listed windows, the list, or retired threads still running.
bool CQVRAlertApp::ThreadsLeft()
{
    {
        std::lock_guard<std::mutex> l(registry);
        if (!windowThreads.empty() || listThread)
            return true;
    }
    std::lock_guard<std::mutex> l(retiredLock_);
    for (const auto& t : retired_)
        if (!t->Ended())
            return true;
    return false;
}

// Each window's device opened afresh (the window's own executive is its thread's) and asked.
bool CQVRAlertApp::WindowJobPending()
{
    std::vector<EventExecutive::Event> events;
    {
        std::lock_guard<std::mutex> l(registry);
        for (const auto& [key, event] : windowEvents)
            if (windowThreads.count(key) != 0)
                events.push_back(event);
    }
    for (EventExecutive::Event& event : events) {
        EventExecutive device;
        device.Initialize(std::move(event), false);
        if (device.isJobInJobTable())
            return true;
    }
    return false;
}

// The threads end before what they use goes.
void CQVRAlertApp::ExitInstance()
{
    FunctionTrace trace(L"CQVRAlertApp::ExitInstance");
    EndAllThreads(10000);
    if (!uiStarted)
        return;
    StateControl& states = AlertListLogicClass::Instance()->m_state_mgr;
    if (states.Loaded()) {
        AlertSettingsMgr* settings = AlertSettingsMgr::Instance();
        settings->Load();
        if (settings->onErrorCanContinue || settings->onError)
            states.SaveStates(false, true);
    }
    UIManager::Instance()->UnInitialize();
    UIManager::DeleteInstance();
    AlertListLogicClass::DeleteInstance();
    uiStarted = false;
}

} // namespace Alert
