// The fax tray's icon, menu, journal and the poll of the followed jobs.
#include "CTrayManagerWindow.h"

#include "FaxBeaconRecords.h"

#include <common/StringUtil.h>
#include <common/TraceScope.h>
#include <faxcommon/FaxDialogsExports.h>
#include <faxcommon/JobStatus.h>
#include <faxcommon/Localizer.h>
#include <faxcommon/PipeClient.h>
#include <faxcommon/PrinterInfo.h>
#include <faxcommon/RegistryUtil.h>
#include <faxcommon/WindowUtil.h>

#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/library.h>
#include <plat/text.h>

#include <QAction>
#include <QCursor>
#include <QDateTime>
#include <QLocale>
#include <QMenu>
#include <QTimeZone>

#include <atomic>

namespace faxbeacon {
namespace {

constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\CALDER\\PC Fax\\FaxBeacon";
constexpr std::size_t kLineChars = 259;
constexpr std::size_t kTipChars = 259;
constexpr int kTipShown = 127;
constexpr int kBalloonChars = 255;
constexpr int kTitleChars = 63;
// The poll thread's word that a round of the journals ended.
constexpr UINT kJournalRoundMessage = plat::WM_USER + 1;
constexpr UINT kPrintersReadMessage = plat::WM_USER + 2;

std::atomic<bool> g_traceJobs{false};

std::function<std::unique_ptr<ITrayIconShell>()>& iconFactory()
{
    static std::function<std::unique_ptr<ITrayIconShell>()> f;
    return f;
}
std::function<QAction*(QMenu&)>& menuRunner()
{
    static std::function<QAction*(QMenu&)> f;
    return f;
}
std::filesystem::path& journalLibrary()
{
    static std::filesystem::path p;
    return p;
}

const faxloc::StringEntry kStrings[] = {
    {10, L"Empty"},
    {15, L"Ready"},
    {33, L"Checking status ..."},
    {34, L"Sent."},
    {35, L"Error."},
    {36, L"Cancelled."},
    {37, L"Stop pressed."},
    {38, L"No answer."},
    {39, L"Line error."},
    {40, L"No memory."},
    {41, L"Line busy."},
    {42, L"Logon failed."},
    {43, L"No permission."},
    {44, L"Exceeded quota."},
    {45, L"Permission fail."},
    {49, L"Permission fail."},
    {102, L"Please, click here to see the full list of sent faxes."},
    {103, L"%s\nProcessing %i message(s)"},
    {104, L"%s %s"},
    {105, L"%s %s %s"},
    {106, L"%s %s %s"},
    {107, L"Retrying ..."},
    {108, L"The fax server does not answer. Your faxes are still followed: their outcome will show when it "
          L"is back."},
    {109, L"Error (device result %i)."},
    {110,
     L"The fax server could not read its journal (error %08Xh). Your faxes are still followed: their outcome "
     L"will show once it can."},
};

std::wstring loadString(int id)
{
    faxloc::CLocalizedString s;
    s.Load(id);
    return s.Text();
}

QString cut(const std::wstring& text, int chars)
{
    QString q = QString::fromStdWString(text);
    if (q.size() > chars) {
        int n = chars;
        if (n > 0 && q.at(n - 1).isHighSurrogate())
            --n;
        q.truncate(n);
    }
    return q;
}

// The entry's time in local time, the locale's short time without seconds; empty without a time.
std::wstring localTimeText(const FaxPipeTime& t)
{
    const QDateTime utc(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond),
                        QTimeZone::utc());
    if (!utc.isValid())
        return {};
    QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    format.remove(QStringLiteral(":ss")).remove(QStringLiteral(".ss"));
    return QLocale::system().toString(utc.toLocalTime().time(), format).toStdWString();
}

std::wstring jobTraceText(const char* what, const TrackedJob& job)
{
    return faxloc::FormatText(plat::fromUtf8(what) +
                                  L":\n JobID=%i\n Status=%i\n Printer=%s\n Server=%s\n Port=%s\n",
                              job.JobID, job.JobStatus, job.PrinterName, job.ServerName, job.PortName);
}

} // namespace

bool ReadTraceJobsSwitch()
{
    return faxutil::RegReadDword(HKEY_LOCAL_MACHINE, kSettingsKey, L"TraceJobs", 0, KEY_QUERY_VALUE) != 0;
}

bool TraceJobsFlag()
{
    return g_traceJobs.load();
}

void RefreshTraceJobsFlag()
{
    g_traceJobs = ReadTraceJobsSwitch();
}

void RegisterFaxBeaconResources()
{
    static const bool once = [] {
        faxloc::RegisterStringTable(kStrings);
        faxloc::RegisterMenuResource(kMenuId, [] {
            auto* root = new QMenu;
            QMenu* popup = root->addMenu(QStringLiteral("1"));
            const auto add = [popup](UINT id, const char* text) {
                QAction* a = popup->addAction(QString::fromUtf8(text));
                a->setObjectName(QString::number(id));
            };
            add(ID_SHOW_LAST_MESSAGE, "Show the last &message");
            add(ID_SHOW_JOURNAL, "&Show fax journal");
            popup->addSeparator();
            add(ID_EXIT, "E&xit");
            return root;
        });
        return true;
    }();
    (void)once;
}

CTrayManagerWindow::CTrayManagerWindow(std::function<void()> quit) : m_quit(std::move(quit)) {}

CTrayManagerWindow::~CTrayManagerWindow()
{
    destroy();
}

UINT CTrayManagerWindow::TrayNotifyMessage()
{
    static const UINT message = plat::registerWindowMessage(L"ShellTrayIconNotify");
    return message;
}

void CTrayManagerWindow::SetTrayIconFactory(std::function<std::unique_ptr<ITrayIconShell>()> factory)
{
    iconFactory() = std::move(factory);
}

void CTrayManagerWindow::SetMenuRunner(std::function<QAction*(QMenu&)> runner)
{
    menuRunner() = std::move(runner);
}

void CTrayManagerWindow::SetJournalLibrary(std::filesystem::path library)
{
    journalLibrary() = std::move(library);
}

bool CTrayManagerWindow::handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam,
                                       plat::LRESULT& result)
{
    result = 0;
    if (message == plat::WM_CREATE) {
        result = OnCreate();
        return true;
    }
    if (message == plat::WM_DESTROY) {
        OnDestroy();
        return true;
    }
    if (message == TrayNotifyMessage()) {
        if (wParam == kIconId)
            OnNotifyIcon(static_cast<UINT>(lParam));
        return true;
    }
    if (message == plat::WM_COMMAND) {
        RunCommand(static_cast<UINT>(wParam), m_iconMenuPrinters);
        return true;
    }
    if (message == kJournalRoundMessage) {
        OnJournalRound();
        return true;
    }
    if (message == kPrintersReadMessage) {
        OnPrintersRead();
        return true;
    }
    return false;
}

plat::LRESULT CTrayManagerWindow::OnCreate()
{
    m_icon = iconFactory() ? iconFactory()() : MakeDesktopTrayIcon();
    const plat::HWND self = handle();
    m_icon->Add([self](UINT event) {
        plat::postMessage(self, TrayNotifyMessage(), kIconId, static_cast<plat::LPARAM>(event));
    });
    m_poller = std::make_unique<JournalPoller>(
        [self] { plat::postMessage(self, kJournalRoundMessage, 0, 0); }, kJournalTimeoutMs, kJournalRoundMs);
    m_nextNotification = 0;
    QString iconName;
    faxui::SelectSystemIcon(iconName, true);
    const QIcon icon = QIcon::fromTheme(iconName, QIcon(QStringLiteral(":/faxbeacon/faxtray.png")));
    if (!icon.isNull()) {
        m_icon->SetIcon(icon);
        SetTip(kFaxTitle);
    }
    // The desktop opens this menu itself; its printers are read again each time it opens.
    m_iconMenu = std::make_unique<faxloc::CLocalizedMenu>();
    if (m_iconMenu->LocalizeMenu(kMenuId) && !m_iconMenu->Menu()->actions().isEmpty() &&
        m_iconMenu->Menu()->actions().first()->menu()) {
        QMenu* popup = m_iconMenu->Menu()->actions().first()->menu();
        if (popup->actions().size() > 1)
            m_journalText = popup->actions().at(1)->text().toStdWString();
        QObject::connect(popup, &QMenu::aboutToShow, [this] { ReadFaxPrinters(); });
        QObject::connect(popup, &QMenu::triggered, [self](QAction* action) {
            plat::postMessage(self, plat::WM_COMMAND, action->objectName().toUInt(), 0);
        });
        m_iconMenuPrinters.clear();
        FillJournalItem(*popup, m_iconMenuPrinters);
        m_icon->SetMenu(popup);
    }
    ReadFaxPrinters();
    LoadTrackedJobs(m_jobs);
    UpdateTooltip();
    ShowNextBalloon();
    return 0;
}

void CTrayManagerWindow::OnDestroy()
{
    // A round in flight is given up: its jobs are kept as they were.
    if (m_poller)
        m_poller->Stop();
    SaveTrackedJobs(m_jobs);
    if (m_icon) {
        m_icon->SetMenu(nullptr);
        m_icon->Delete();
    }
    // Last, once the icon has gone: a read in flight ends within the spooler's own time-out.
    m_printerReader.Stop();
}

void CTrayManagerWindow::SetTip(const std::wstring& tip)
{
    m_tip = tip.substr(0, kTipChars);
    if (m_icon)
        m_icon->SetTip(cut(m_tip, kTipShown));
}

void CTrayManagerWindow::OnNotifyIcon(UINT event)
{
    if (event == WM_CONTEXTMENU) {
        ShowContextMenu();
    } else if ((event >= WM_MOUSEMOVE && event <= WM_MBUTTONDBLCLK) ||
               (event >= WM_XBUTTONDOWN && event <= WM_XBUTTONDBLCLK)) {
        if (event == WM_LBUTTONDBLCLK)
            ShowJournalFor({});
    } else if (event >= NIN_SELECT && event <= NIN_BALLOONUSERCLICK) {
        if (event == NIN_BALLOONSHOW)
            m_balloonVisible = true;
        else if (event == NIN_BALLOONHIDE || event == NIN_BALLOONTIMEOUT || event == NIN_BALLOONUSERCLICK)
            m_balloonVisible = false;
        if (event == NIN_BALLOONUSERCLICK)
            ShowJournalFor({});
    }
}

std::vector<std::wstring> CTrayManagerWindow::FaxPrinters()
{
    std::vector<std::wstring> names;
    for (faxutil::PRINTER_INFO_2W* info : faxutil::EnumPrintersInfo2()) {
        if (info && info->pPrinterName && info->pDriverName && *info->pPrinterName &&
            StringUtil::EqualNoCase(info->pDriverName, kDefaultPrinter))
            names.emplace_back(info->pPrinterName);
        faxutil::FreePrinterInfo(info);
    }
    return names;
}

bool CTrayManagerWindow::ReadingPrinters() const
{
    if (m_printerReader.Busy())
        return true;
    std::lock_guard<std::mutex> l(m_readLock);
    return m_printersRead;
}

void CTrayManagerWindow::ReadFaxPrinters()
{
    {
        std::lock_guard<std::mutex> l(m_readLock);
        if (m_readQueued)
            return;
        m_readQueued = true;
    }
    const plat::HWND self = handle();
    m_printerReader.Ask([this, self] {
        {
            std::lock_guard<std::mutex> l(m_readLock);
            m_readQueued = false;
        }
        std::vector<std::wstring> printers = FaxPrinters();
        std::lock_guard<std::mutex> l(m_readLock);
        m_readPrinters = std::move(printers);
        m_printersRead = true;
        plat::postMessage(self, kPrintersReadMessage, 0, 0);
    });
}

void CTrayManagerWindow::OnPrintersRead()
{
    {
        std::lock_guard<std::mutex> l(m_readLock);
        if (!m_printersRead)
            return;
        m_printers = std::move(m_readPrinters);
        m_printersRead = false;
    }
    // A menu's items are replaced only when its printers changed.
    if (m_iconMenu && !m_iconMenu->Menu()->actions().isEmpty())
        if (QMenu* popup = m_iconMenu->Menu()->actions().first()->menu();
            popup && m_iconMenuPrinters != m_printers) {
            m_iconMenuPrinters = m_printers;
            FillJournalItem(*popup, m_iconMenuPrinters);
        }
    if (m_openPopup && m_openPrinters && *m_openPrinters != m_printers) {
        *m_openPrinters = m_printers;
        FillJournalItem(*m_openPopup, *m_openPrinters);
    }
}

UINT CTrayManagerWindow::JournalCommand(std::size_t index)
{
    return index < 9 ? ID_SHOW_JOURNAL + static_cast<UINT>(index)
                     : ID_MORE_JOURNALS + static_cast<UINT>(index);
}

void CTrayManagerWindow::FillJournalItem(QMenu& popup, const std::vector<std::wstring>& printers)
{
    const QList<QAction*> items = popup.actions();
    if (items.size() < 2)
        return;
    QAction* old = items.at(1);
    const QString text = m_journalText.empty() ? old->text() : QString::fromStdWString(m_journalText);
    QAction* item = nullptr;
    if (printers.size() > 1) {
        auto* sub = new QMenu(text, &popup);
        for (std::size_t i = 0; i < printers.size(); ++i)
            sub->addAction(QString::fromStdWString(printers[i]))
                ->setObjectName(QString::number(JournalCommand(i)));
        item = sub->menuAction();
    } else {
        item = new QAction(text, &popup);
        item->setObjectName(QString::number(ID_SHOW_JOURNAL));
    }
    popup.insertAction(old, item);
    popup.removeAction(old);
    if (QMenu* oldSub = old->menu())
        oldSub->deleteLater();
    else if (old->parent() == &popup)
        old->deleteLater();
}

void CTrayManagerWindow::ShowContextMenu()
{
    const QPoint at = QCursor::pos();
    std::vector<std::wstring> printers = m_printers;
    faxloc::CLocalizedMenu menu;
    if (!menu.LocalizeMenu(kMenuId) || menu.Menu()->actions().isEmpty() ||
        !menu.Menu()->actions().first()->menu())
        return;
    QMenu& popup = *menu.Menu()->actions().first()->menu();
    FillJournalItem(popup, printers);
    // It opens at once with the printers last read; the fresh read fills it while it is open.
    m_openPopup = &popup;
    m_openPrinters = &printers;
    ReadFaxPrinters();
    QAction* chosen = menuRunner() ? menuRunner()(popup) : popup.exec(at);
    const UINT command = chosen ? chosen->objectName().toUInt() : 0;
    m_openPopup = nullptr;
    m_openPrinters = nullptr;
    RunCommand(command, printers);
}

void CTrayManagerWindow::RunCommand(UINT command, const std::vector<std::wstring>& printers)
{
    if (command == ID_SHOW_LAST_MESSAGE) {
        if (m_nextNotification > 0 && m_nextNotification >= m_notifications.size())
            --m_nextNotification;
        ShowNextBalloon();
        return;
    }
    if (command == ID_EXIT) {
        if (m_quit)
            m_quit();
        return;
    }
    std::size_t index = 0;
    if (command >= ID_SHOW_JOURNAL && command < ID_EXIT)
        index = command - ID_SHOW_JOURNAL;
    else if (command >= ID_MORE_JOURNALS + 9 && command < ID_MORE_JOURNALS + 10000)
        index = command - ID_MORE_JOURNALS;
    else
        return;
    if (printers.empty())
        return;
    ShowJournalFor(index < printers.size() ? printers[index] : printers.front());
}

void CTrayManagerWindow::ShowNextBalloon()
{
    if (m_balloonVisible || !m_icon)
        return;
    if (m_nextNotification < m_notifications.size()) {
        m_icon->ShowBalloon(cut(kFaxTitle, kTitleChars),
                            cut(m_notifications[m_nextNotification], kBalloonChars));
        ++m_nextNotification;
        m_lastBalloonAt = plat::tickCount();
        m_balloonShown = true;
    }
}

bool CTrayManagerWindow::CanQuit() const
{
    if (!m_jobs.empty() || m_journalOpen || m_nextNotification < m_notifications.size())
        return false;
    return !m_balloonShown || plat::tickCount() - m_lastBalloonAt >= kBalloonShownMs;
}

void CTrayManagerWindow::ShowJournalFor(std::wstring printer)
{
    const std::filesystem::path path =
        journalLibrary().empty() ? plat::programDir() / faxdlg::kFaxDialogsFile : journalLibrary();
    plat::SharedLibrary library;
    if (!library.load(path))
        return;
    const auto show = library.function<faxdlg::ShowJournalFn>("ShowJournal");
    if (!show)
        return;
    m_journalOpen = true;
    if (printer.empty() && !m_jobs.empty())
        printer = std::prev(m_jobs.end())->second.PrinterName;
    if (printer.empty())
        printer = kDefaultPrinter;
    show(nullptr, printer.c_str());
    m_journalOpen = false;
}

HRESULT CTrayManagerWindow::AddJobW(std::uint32_t jobId, const std::wstring& printer,
                                    const std::wstring& server, const std::wstring& port)
{
    FaxTraceScope scope("CTrayManagerWindow::AddJobW", nullptr, TraceJobsFlag());
    TrackedJob job(jobId, printer, server, port);
    m_jobs.emplace(job.ServerName, job);
    if (Polling())
        m_added.emplace(job.ServerName, job);
    UpdateTooltip();
    scope.Print(L"Adding job to list:\n JobID=%i\n Printer=%ls\n Server=%ls\n Port=%ls\n",
                static_cast<int>(jobId), printer.c_str(), job.ServerName.c_str(), job.PortName.c_str());
    return S_OK;
}

void CTrayManagerWindow::PollJobs()
{
    // Outcomes still queued are shown one a tick, also while a round runs and once every job has left.
    if (m_jobs.empty() || Polling()) {
        ShowNextBalloon();
        return;
    }
    ServerPortList pairs;
    CollectServerPorts(m_jobs, pairs);
    m_asked = m_jobs;
    m_added.clear();
    m_roundStarted = plat::tickCount();
    if (pairs.empty() || !m_poller || !m_poller->Start(pairs))
        FinishPoll({});
}

void CTrayManagerWindow::OnJournalRound()
{
    std::vector<JournalPoller::Answer> answers;
    if (m_poller && m_poller->Take(answers))
        FinishPoll(answers);
}

void CTrayManagerWindow::FinishPoll(const std::vector<JournalPoller::Answer>& answers)
{
    TrackedJobList next;
    for (const JournalPoller::Answer& answer : answers)
        ReadServerJournal(answer, next);
    RemoveCompletedJobs(next);
    if (TraceJobsFlag())
        TraceDeletedJobs(m_asked, next);
    for (const auto& [server, job] : m_added)
        next.emplace(server, job);
    if (m_jobs.size() != next.size())
        SaveTrackedJobs(next);
    m_jobs = std::move(next);
    m_asked.clear();
    m_added.clear();
    UpdateTooltip();
    ShowNextBalloon();
}

void CTrayManagerWindow::UpdateTooltip()
{
    if (m_jobs.empty()) {
        SetTip(kFaxTitle);
        return;
    }
    std::wstring tip = faxloc::FormatText(loadString(103), kFaxTitle, static_cast<int>(m_jobs.size()));
    if (TraceJobsFlag())
        for (const auto& [server, job] : m_jobs)
            tip += L"\n" + faxloc::FormatText(L"  JobID=%u State=%.4Xh =>= %u", job.JobID, job.JobStatus,
                                              job.JobStatus & 0xFF);
    SetTip(tip);
}

HRESULT CTrayManagerWindow::ReadServerJournal(const JournalPoller::Answer& answer, TrackedJobList& next)
{
    const std::wstring& server = answer.server;
    const std::wstring& port = answer.port;
    const HRESULT hr = answer.hr;
    const std::string& reply = answer.reply;
    std::vector<FaxJournalEntry> entries;
    const auto key = std::make_pair(server, port);
    if (FAILED(hr) || !ReadJournalReply(reply, entries)) {
        // A server of another computer never answers: its jobs are given up. One of this computer
        // keeps its jobs while it is away, saved for the tray's next start too; once it has been
        // away for a while the user is told, once, that the outcomes wait for it.
        if (hr == HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED)) {
            m_failingSince.erase(key);
            return hr;
        }
        const auto since = m_failingSince.emplace(key, m_roundStarted).first->second;
        // A server that answers with its failure is told at once, once until it reads its journal again.
        if (answer.stated && FAILED(hr)) {
            if (m_toldRefused.insert(server).second)
                m_notifications.push_back(
                    faxloc::FormatText(loadString(110), static_cast<unsigned>(hr)).substr(0, kLineChars));
        } else if (plat::tickCount() - since > kServerGoneMs && m_toldAway.insert(server).second) {
            m_notifications.push_back(loadString(108).substr(0, kLineChars));
        }
        for (auto [job, end] = m_asked.equal_range(server); job != end; ++job)
            if (job->second.PortName == port && !IsJobCompleted(job->second))
                next.emplace(server, job->second);
        return FAILED(hr) ? hr : E_FAIL;
    }
    m_failingSince.erase(key);
    m_toldAway.erase(server);
    m_toldRefused.erase(server);
    std::map<std::uint32_t, const FaxJournalEntry*> byId;
    for (const FaxJournalEntry& e : entries)
        byId.emplace(e.JobID, &e);
    for (auto [it, end] = m_asked.equal_range(server); it != end; ++it) {
        TrackedJob job = it->second;
        if (job.PortName != port || IsJobCompleted(job))
            continue;
        const auto found = byId.find(job.JobID);
        if (found == byId.end())
            continue; // the journal no longer lists it
        const FaxJournalEntry& e = *found->second;
        job.JobStatus = e.JobState;
        std::wstring state = loadString(static_cast<int>(e.JobState & 0xFF) + 10);
        // A failure the device gave a code of no state of its own tells that code, as the journal does.
        if ((e.JobState & 0xFF) == faxutil::kJobStateFailed && e.DeviceResult != 0)
            state = faxloc::FormatText(loadString(109), static_cast<int>(e.DeviceResult));
        const std::wstring recipient = FieldText(e.Recipient);
        std::wstring line;
        if (ClassifyJobStatus(e.JobState) & 0xFF)
            line = faxloc::FormatText(loadString(106), recipient, state, localTimeText(e.Time));
        else if ((e.JobState & 0xFF) == kJobChecking)
            line = faxloc::FormatText(loadString(104), recipient, state);
        else
            line = faxloc::FormatText(loadString(105), recipient, state, loadString(107));
        line = line.substr(0, kLineChars);
        if (ReadTraceJobsSwitch())
            line = faxloc::FormatText(L"JobID=%i %s", static_cast<int>(job.JobID), line);
        if (!line.empty())
            line += L"\n" + loadString(102);
        if (line != job.Message) {
            job.Message = line;
            m_notifications.push_back(line);
        }
        next.emplace(server, std::move(job));
    }
    return S_OK;
}

void CTrayManagerWindow::RemoveCompletedJobs(TrackedJobList& next)
{
    FaxTraceScope scope(nullptr, nullptr, TraceJobsFlag());
    for (auto it = next.begin(); it != next.end();) {
        if (IsJobCompleted(it->second)) {
            if (scope.enabled())
                scope.Print(L"%ls",
                            jobTraceText("Completed job will be removed from list", it->second).c_str());
            it = next.erase(it);
        } else {
            ++it;
        }
    }
}

void CTrayManagerWindow::TraceDeletedJobs(const TrackedJobList& current, const TrackedJobList& next)
{
    FaxTraceScope scope(nullptr, nullptr, true);
    for (const auto& [server, job] : current) {
        bool kept = false;
        for (auto [it, end] = next.equal_range(server); it != end && !kept; ++it)
            kept = it->second.JobID == job.JobID;
        if (!kept && !IsJobCompleted(job))
            scope.Print(L"%ls",
                        jobTraceText("The job deleted in server will be removed from list", job).c_str());
    }
}

} // namespace faxbeacon
