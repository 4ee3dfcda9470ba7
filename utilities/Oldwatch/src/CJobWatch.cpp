#include "CJobWatch.h"

#include <pwd.h>
#include <unistd.h>

#include "CDefPrnNameMgr.h"
#include "CMainFrame.h"
#include "COldwatchApp.h"
#include "JobRecords.h"
#include "Oldwatch.h"
#include "common/CriticalSectionLock.h"
#include "cupswatch/CupsEventWatch.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "statusmon/Spooler.h"

namespace oldwatch {

namespace {

// How often the scheduler is asked, and the pause before a lost subscription is made again.
constexpr std::uint64_t kPollMs = 200;
constexpr std::uint64_t kRearmMs = 200;

// Sleeps until the time passed or the frame's stop flag is set.
void pause(std::uint64_t ms)
{
    PauseUnless(ms, [] { return CMainFrame::StopFlag().load(); });
}

plat::HWND frameWindow()
{
    return App() != nullptr && App()->MainFrame() != nullptr ? App()->MainFrame()->handle() : 0;
}

} // namespace

CJobWatch::Thread::~Thread()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool CJobWatch::Thread::Start(void (CJobWatch::*body)(), CJobWatch* owner)
{
    if (m_thread.joinable())
        return false;
    m_ended = false;
    try {
        m_thread = std::thread([this, body, owner] {
            (owner->*body)();
            m_ended = true;
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CJobWatch::Thread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

CJobWatch::~CJobWatch()
{
    m_jobThread.Join();
    m_printerThread.Join();
}

bool CJobWatch::StartPrinterChangeThread()
{
    return m_printerThread.Start(&CJobWatch::WaitForChangePrinterThread, this);
}

bool CJobWatch::StartJobStartThread()
{
    return m_jobThread.Start(&CJobWatch::JobStartDetectThread, this);
}

std::string CJobWatch::SessionUser()
{
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_name != nullptr ? user->pw_name : std::string();
}

// Each created job of a manager's printer whose owner is this session's user is handed to the
// frame, which answers once it has taken it.
void CJobWatch::JobStartDetectThread()
{
    CupsEventWatch watch({"job-created"});
    if (!watch.Subscribe()) {
        plat::trace("Oldwatch: the scheduler's job events cannot be had");
        return;
    }
    m_jobsWatched = true;
    const std::string user = SessionUser();
    while (!CMainFrame::StopFlag()) {
        std::vector<CupsEventWatch::Event> events;
        if (watch.Poll(&events) == CupsEventWatch::Check::Lost) {
            pause(kRearmMs);
            watch.Subscribe();
            continue;
        }
        for (const CupsEventWatch::Event& event : events) {
            if (CMainFrame::StopFlag())
                break;
            if (event.name != "job-created" || event.printer.empty())
                continue;
            LMJobRecord record{};
            const std::wstring printer = plat::fromUtf8(event.printer);
            SetField(record.longPrinterName, Cut(printer, 220));
            SetField(record.printerName, Cut(printer, kShortNameMax));
            if (gDefPrnMgr.HasPrinterName(PrinterNameOf(record)) == 0)
                continue;
            Spooler::Printer queue;
            if (!Spooler::GetPrinter(printer, queue))
                continue;
            SetField(
                record.portName,
                Cut(queue.portName.empty() ? Spooler::PortNameOf(queue.deviceUri) : queue.portName, 127));
            if (user.empty() || event.user != user)
                continue;
            plat::COPYDATASTRUCT data{kRecordJobSeen, sizeof record, &record};
            plat::sendMessage(frameWindow(), plat::WM_COPYDATA, 0, reinterpret_cast<plat::LPARAM>(&data));
        }
        pause(kPollMs);
    }
}

// A queue added, changed or deleted reads the printer list again, under the program's lock.
void CJobWatch::WaitForChangePrinterThread()
{
    CupsEventWatch watch(CupsEventWatch::PrinterEvents());
    if (!watch.Subscribe()) {
        plat::trace("Oldwatch: the scheduler's printer events cannot be had");
        return;
    }
    m_printersWatched = true;
    while (!CMainFrame::StopFlag()) {
        std::vector<CupsEventWatch::Event> events;
        const CupsEventWatch::Check check = watch.Poll(&events);
        if (check == CupsEventWatch::Check::Lost) {
            pause(kRearmMs);
            watch.Subscribe();
            continue;
        }
        if (check == CupsEventWatch::Check::Changed && !events.empty()) {
            try {
                CriticalSectionLock lock(GlobalLock());
                gDefPrnMgr.Refresh();
                ++m_refreshes;
            } catch (...) {
                plat::trace("Oldwatch: the printer list's refresh failed");
            }
        }
        pause(kPollMs);
    }
}

} // namespace oldwatch
