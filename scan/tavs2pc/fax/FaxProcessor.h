// The fax-to-PC processor: a hidden message window that asks the fax library for the waiting
// job, lets it store the pages, joins them into one PDF or multi-page TIFF with the conversion
// library, moves the document to the folder and name the settings choose, reports it, runs the
// after-receive actions and ends the program. One processor handles one job.
#pragma once

#include "S2PCConnectionInfo.h"
#include "TrayIconWindow.h"
#include "XMLNSProtocolHelper.h"
#include "faxdesk.h"

#include <imagecheck/ImageCheck.h>
#include <plat/com.h>
#include <plat/library.h>
#include <plat/msgwindow.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

// True while a job the fax library accepted is in progress.
extern bool g_bFaxToPCRunning;
// The fax settings document the readers read.
extern XMLNSProtocol::pcfaxconfig g_pcfaxconfig;
// The job record the fax library fills.
extern FaxJobInfo FaxJobInfo;

// What the processor hands on after a document was stored; each may be empty.
struct FaxJobActions {
    // Reports the stored document (the job record, the document's path and the device's
    // manufacturer text) to the fax server.
    std::function<void(const struct FaxJobInfo& job, const std::wstring& path,
                       const std::string& manufacturer)>
        report;
    // Mails the document, the user choosing the recipients.
    std::function<void(const std::wstring& path)> mail;
    // Shows the completion balloon in place of the processor's own tray icon (the processor's
    // window, the folder a click opens, the text); empty: the processor's icon shows it.
    std::function<void(plat::HWND owner, const std::wstring& folder, const std::wstring& text)> notify;
    // Ends the program's message loop.
    std::function<void()> quit;
};

// The actions in force (the program's own unless a test set others).
FaxJobActions& FaxActions();
// The program's own actions: the fax server's report, the mail account, the processor's icon and
// the Qt loop's end.
FaxJobActions ProgramFaxActions();

class CF2RADorProcessor : public plat::com::ComObject<IUnknown>, public plat::MessageWindow {
public:
    static constexpr UINT WM_FAX2PC_RECEIVED = kFaxReceivedMessage;
    // The pages' wait has a bound: after it the job ends with what was stored (4 hours).
    static constexpr std::uint64_t kReceiveBoundMs = 4ull * 60 * 60 * 1000;
    // Sets the bound for the jobs started from now on (0: the default).
    static void SetReceiveBound(std::uint64_t ms);

    CF2RADorProcessor();
    ~CF2RADorProcessor() override;

    // Loads the settings text (UTF-8) into g_pcfaxconfig and copies the record; false while a job
    // runs, for an empty or unparsable text and without a record.
    bool SetScanProfile(const std::string& settings, const tagS2PC_ConnectionInfo* record);

    bool handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM lParam,
                       plat::LRESULT& result) override;

    // The registered start message "QVR FaxToPC Start Event".
    static UINT StartMessage();
    // The folder the pages and their list are stored in (ends with "/"; empty before OnCreate).
    const std::filesystem::path& WorkingFolder() const { return m_workFolder; }

private:
    plat::LRESULT OnCreate();
    plat::LRESULT RunFaxToPC();
    // `timedOut`: the fax library did not announce the pages within the bound.
    plat::LRESULT OnFaxReceived(bool timedOut = false);
    // The wait for the pages: a thread that posts the end of the job once the bound passed.
    void StartWatch();
    void StopWatch();
    // Destroys the window and ends the program's loop.
    void EndRun();
    // The completion balloon of the icon "Fax To PC", served for its 10 seconds.
    void Notify(const std::wstring& folder, const std::wstring& text);
    // The lines that tell of m_keptGoing, which empties.
    std::wstring KeptGoingText();

    plat::SharedLibrary m_hFaxHandle;
    tagS2PC_ConnectionInfo m_info{};
    std::filesystem::path m_workFolder;
    // Where the pages of an earlier fax that never ended were kept, told with this job's end.
    std::filesystem::path m_earlierKept;
    // Kept folders whose coming removal this job tells.
    std::vector<std::filesystem::path> m_keptGoing;
    GetJobInfomation_t m_GetJobInfomation = nullptr;
    LogReport_t m_LogReport = nullptr;
    StartFax_ThreadMode_t m_StartFax_ThreadMode = nullptr;
    SetMsgHandle_t m_SetMsgHandle = nullptr;
    bool m_locked = false; // holds a lock on the program's module
    std::unique_ptr<s2pcfax::CTrayIconWnd> m_pTrayIconWnd;
    std::thread m_watch;
    std::mutex m_watchLock;
    std::condition_variable m_watchCv;
    bool m_watchStop = false;
};

namespace fax2pc {

// One page of the page list.
struct ListedPage {
    std::wstring file; // the name inside the page folder
    int width = 0, height = 0, xdpi = 0, ydpi = 0;
    std::wstring compression;
};

// The pages of a page list text (section "Saved", keys 1, 2, ... up to the first missing one or
// one whose value is "Fail" in any letter case).
std::vector<ListedPage> ReadPageList(const std::filesystem::path& list);

// A name the device sent (sender number, date or time text) made safe as one path component:
// separators and control characters become "_", and "." or ".." becomes "_".
std::wstring SafeComponent(std::wstring_view text);

// The file's device and inode; none when the path cannot be read.
std::optional<std::pair<std::uint64_t, std::uint64_t>> FileIdentity(const std::filesystem::path& path);

// Moves `from` to `target`, or, when a file holds that name, to the first free one of the stem
// with "_2", "_3", ... before the extension: never replacing a file. Creates the target's folder.
// The path used in `placed`; false (with the reason) when it cannot be moved.
bool MoveNoReplace(const std::filesystem::path& from, const std::filesystem::path& target,
                   std::filesystem::path& placed, std::string& why);

// Why a converted document is not whole: empty, or not read back with `pages` pages; empty when it is.
std::string DocumentFault(const std::filesystem::path& document, bool pdf, int pages);

// The pages of a fax an earlier run received but did not store (it ended at a logout), kept aside
// with the fax's list entry as a failed job keeps them; the kept folder, empty when there were none.
std::filesystem::path KeepLeftPages();

// Deletes a folder and everything in it; nothing when it does not exist.
void DeleteFolder(const std::filesystem::path& folder);

// The largest fax page; a page declaring more is refused.
constexpr std::uint32_t kMaxPageWidth = imagecheck::kMaxFaxPageWidth;
constexpr std::uint32_t kMaxPageHeight = imagecheck::kMaxFaxPageHeight;
// How long pages kept aside after a failure stay in the working folder (30 days).
constexpr std::int64_t kKeptPagesMs = 30ll * 24 * 60 * 60 * 1000;

// What one received page file holds: its pages (one per TIFF directory, each with its coded data
// inside the file and no larger than the largest fax page), or none and why.
struct PageFileCheck {
    int pages = 0;
    std::string why;
};
PageFileCheck CheckPageFile(const std::filesystem::path& file);

// How long before kept pages go the user is told of it (7 days); none goes before that word is as old.
constexpr std::int64_t kKeptNoticeMs = 7ll * 24 * 60 * 60 * 1000;

// The folders "fax2pc-kept-<ms>" of the working folder near their time (kept since before
// nowMs - boundMs + noticeMs) and not told yet are marked told and answered, for the user to hear of;
// those past their time (kept since before nowMs - boundMs) whose telling is noticeMs old go.
std::vector<std::filesystem::path> CleanKeptFolders(const std::filesystem::path& workFolder,
                                                    std::int64_t nowMs, std::int64_t boundMs,
                                                    std::int64_t noticeMs = kKeptNoticeMs);

} // namespace fax2pc
