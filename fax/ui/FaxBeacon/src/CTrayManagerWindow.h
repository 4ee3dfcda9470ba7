// The fax tray's icon window: a hidden window owned by the pipe window, holding the followed jobs,
// the notifications of their outcomes and the icon with its tooltip, balloons and menu; every tick
// it asks the fax servers' journals for its jobs, on a thread of its own, and the spooler for the fax
// printers its menus list on another; it takes the answers on the GUI thread, where everything else
// here runs.
#pragma once

#include "JournalPoller.h"
#include "SpoolerThread.h"
#include "TrackedJobs.h"
#include "TrayIconShell.h"

#include <faxcommon/LocalizeDialog.h>

#include <plat/msgwindow.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QMenu;

namespace faxbeacon {

inline constexpr UINT kIconId = 117;
inline constexpr int kMenuId = 101;
inline constexpr UINT ID_SHOW_LAST_MESSAGE = 20000, ID_SHOW_JOURNAL = 20001, ID_EXIT = 20010;
// Journal commands of the tenth fax printer and after: 20001 + 9 would be Exit.
inline constexpr UINT ID_MORE_JOURNALS = 20100;
inline constexpr wchar_t kFaxTitle[] = L"CALDER PC Fax";
// How long a fax server may stay unreachable before the user is told that it does not answer; its
// jobs are followed on until it answers again.
inline constexpr std::uint32_t kServerGoneMs = 180000;
inline constexpr std::uint32_t kJournalTimeoutMs = 120000;
// The bound of one round of journal requests, all servers together.
inline constexpr std::uint32_t kJournalRoundMs = 120000;

// The "TraceJobs" switch of the machine's settings.
bool ReadTraceJobsSwitch();
// The process's trace flag, refreshed from the switch by each added job.
bool TraceJobsFlag();
void RefreshTraceJobsFlag();

// The program's English texts (strings 10-107) and menu 101; once per process.
void RegisterFaxBeaconResources();

class CTrayManagerWindow : public plat::MessageWindow {
public:
    // quit ends the program's loop.
    explicit CTrayManagerWindow(std::function<void()> quit);
    ~CTrayManagerWindow() override;

    bool handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam,
                       plat::LRESULT& result) override;

    // A new followed job of the printer; its server and port as the spooler told them (asked off
    // the window's thread, empty when the spooler did not know the printer).
    HRESULT AddJobW(std::uint32_t jobId, const std::wstring& printer, const std::wstring& server,
                    const std::wstring& port);
    // Starts a poll of every server's journal for the followed jobs, unless one still runs; its
    // answers come in a message of their own. A tick shows the next queued balloon either way.
    void PollJobs();
    // A round of the journals was started and its answers not yet taken.
    bool Polling() const { return m_poller && m_poller->Busy(); }
    // No job is followed and no journal is open.
    // Whether the tray may end: no job is followed, no journal is open, and every outcome was shown
    // in its balloon, the last one kBalloonShownMs ago.
    bool CanQuit() const;
    static constexpr std::uint64_t kBalloonShownMs = 10000;
    void ShowNextBalloon();
    void ShowContextMenu();
    void ShowJournalFor(std::wstring printer);
    // The chosen menu command (the fax printers the menu listed, in its order).
    void RunCommand(UINT command, const std::vector<std::wstring>& printers);

    const TrackedJobList& Jobs() const { return m_jobs; }
    const std::vector<std::wstring>& Notifications() const { return m_notifications; }
    std::uint32_t NextNotification() const { return m_nextNotification; }
    bool BalloonVisible() const { return m_balloonVisible; }
    bool JournalOpen() const { return m_journalOpen; }
    std::wstring Tooltip() const { return m_tip; }

    // The fax printers: every queue whose driver is the fax driver, in the spooler's order.
    static std::vector<std::wstring> FaxPrinters();
    // The fax printers are being read, or their answer waits for the window. The menus show the
    // printers last read, and each read that ends fills them again, an open one too.
    bool ReadingPrinters() const;
    static UINT JournalCommand(std::size_t index);
    // The callback message "ShellTrayIconNotify".
    static UINT TrayNotifyMessage();

    // Test hooks: the notification area (the desktop's by default), who runs a popup menu (by
    // default it pops up at the cursor) and the journal library (FaxDialogs.so beside the program).
    static void SetTrayIconFactory(std::function<std::unique_ptr<ITrayIconShell>()> factory);
    static void SetMenuRunner(std::function<QAction*(QMenu&)> runner);
    static void SetJournalLibrary(std::filesystem::path library);

private:
    plat::LRESULT OnCreate();
    void OnDestroy();
    void OnNotifyIcon(UINT event);
    // The round's answers replace the jobs asked for; jobs added meanwhile wait for the next round.
    // A server that does not answer keeps its jobs.
    void OnJournalRound();
    void FinishPoll(const std::vector<JournalPoller::Answer>& answers);
    HRESULT ReadServerJournal(const JournalPoller::Answer& answer, TrackedJobList& next);
    void RemoveCompletedJobs(TrackedJobList& next);
    void TraceDeletedJobs(const TrackedJobList& current, const TrackedJobList& next);
    void UpdateTooltip();
    // Puts the journal item at position 1 of the popup: one command, or a submenu of the printers.
    void FillJournalItem(QMenu& popup, const std::vector<std::wstring>& printers);
    void SetTip(const std::wstring& tip);
    // Starts a read of the fax printers off the window's thread, unless one waits to begin.
    void ReadFaxPrinters();
    void OnPrintersRead();

    TrackedJobList m_jobs;
    std::vector<std::wstring> m_notifications;
    std::uint32_t m_nextNotification = 0;
    bool m_balloonVisible = false;
    std::uint64_t m_lastBalloonAt = 0;
    bool m_balloonShown = false;
    bool m_journalOpen = false;
    std::wstring m_tip;
    std::function<void()> m_quit;
    std::unique_ptr<ITrayIconShell> m_icon;
    // The menu the desktop shows for the icon, its printers read again each time it opens.
    std::unique_ptr<faxloc::CLocalizedMenu> m_iconMenu;
    std::vector<std::wstring> m_iconMenuPrinters;
    std::wstring m_journalText;
    // When the round began in which each (server, port) that does not answer first failed, and the
    // servers the user was told of since they last answered.
    std::map<std::pair<std::wstring, std::wstring>, std::uint32_t> m_failingSince;
    std::set<std::wstring> m_toldAway;
    std::set<std::wstring> m_toldRefused; // servers that stated they could not read their journal
    std::uint32_t m_roundStarted = 0;
    // The jobs the round in flight asks for, and the jobs added since it started.
    TrackedJobList m_asked;
    TrackedJobList m_added;
    std::unique_ptr<JournalPoller> m_poller;
    // The fax printers last read, and the popup menu open at the cursor with its printers.
    std::vector<std::wstring> m_printers;
    QMenu* m_openPopup = nullptr;
    std::vector<std::wstring>* m_openPrinters = nullptr;
    // A read's answer, waiting for the window; whether a read waits to begin.
    mutable std::mutex m_readLock;
    std::vector<std::wstring> m_readPrinters;
    bool m_printersRead = false;
    bool m_readQueued = false;
    SpoolerThread m_printerReader;
};

} // namespace faxbeacon
