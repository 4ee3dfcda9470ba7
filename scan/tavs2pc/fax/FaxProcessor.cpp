// The fax-to-PC processor.
#include "FaxProcessor.h"

#include "FaxReport.h"
#include "FileMove.h"
#include "LocalizedTexts.h"
#include "Mailer.h"
#include "ModuleLock.h"
#include "PdfPageWriter.h"
#include "ProgramFolder.h"
#include "TavS2PCLog.h"
#include "imfilter2.h"
#include "plat/path.h"

#include <imagecheck/ImageCheck.h>

#include <plat/bootid.h>
#include <plat/clock.h>
#include <plat/folders.h>
#include <plat/msgloop.h>
#include <plat/process.h>
#include <plat/registry.h>
#include <plat/replacefile.h>
#include <plat/text.h>

// GIO before Qt: Qt's keywords would clash with its names.
#include <gio/gio.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace fs = std::filesystem;

bool g_bFaxToPCRunning = false;
// How long a job waits for the fax library's pages.
std::atomic<std::uint64_t> g_receiveBoundMs{CF2RADorProcessor::kReceiveBoundMs};
XMLNSProtocol::pcfaxconfig g_pcfaxconfig;
struct FaxJobInfo FaxJobInfo;

namespace {

constexpr const char* kFaxLibrary = "FaxDesk.so";
constexpr const char* kFilterLibrary = "IMFilter2.so";
constexpr const char* kSenderUnknown = "XX-XX-XXX-XXXX";

std::string U8(const std::wstring& text)
{
    return plat::toUtf8(text);
}

std::string U8(const fs::path& path)
{
    return path.string();
}

// The default of the quit action: the program's Qt loop ends when it next runs.
void QuitLoop()
{
    s2pc::MarkRunEnding();
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, "quit", Qt::QueuedConnection);
}

// A record text (8-bit, zero-terminated within its field) as wide text.
std::wstring RecordText(const char* field, std::size_t size)
{
    return plat::fromCodePage(std::string_view(field, strnlen(field, size)));
}

// A unique, created temporary file with the extension; empty when none can be made.
fs::path MakeTempFile(const std::string& extension)
{
    std::string name = (plat::tempDir() / ("fax2pc_XXXXXX" + extension)).string();
    const int fd = ::mkstemps(name.data(), static_cast<int>(extension.size()));
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

// Starts a program with its arguments; false when it cannot be started.
bool Start(const fs::path& program, const std::vector<std::string>& args)
{
    plat::Process process;
    return process.start(program, args);
}

// The default opening: the desktop's opener; when it knows no application, the default
// application for plain text ("edit").
void OpenWithDefault(const fs::path& target)
{
    S2PC_TRACE("[TavS2PC] [FaxToPC] : getlinkapp is default");
    plat::Process opener;
    int code = 0;
    if (!opener.start("xdg-open", {target.string()})) {
        code = 31;
    } else if (opener.wait(3000) == plat::Process::WaitResult::Exited) {
        // xdg-open: 3 no tool, 4 the action failed (nothing opens this type).
        if (opener.exitCode() == 3 || opener.exitCode() == 4)
            code = 31;
    }
    if (code != 31)
        return;
    S2PC_TRACE("After Execute : Return Code(%d)\n", code);
    std::unique_ptr<GAppInfo, decltype(&g_object_unref)> app(
        g_app_info_get_default_for_type("text/plain", FALSE), g_object_unref);
    if (!app)
        return;
    GFile* file = g_file_new_for_path(target.c_str());
    GList list = {file, nullptr, nullptr};
    g_app_info_launch(app.get(), &list, nullptr, nullptr);
    g_object_unref(file);
}

// Opens the document with the application the settings select.
void OpenDocument(const fs::path& target)
{
    const std::string name = plat::toUpperAscii(g_pcfaxconfig.getAppName());
    if (name == "BRISKO OFFICE") {
        HKEY key = nullptr;
        if (plat::regOpenKey(HKEY_LOCAL_MACHINE,
                             L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\MiboOCmdLauncher.exe",
                             KEY_READ, &key) != ERROR_SUCCESS) {
            S2PC_TRACE("[TavS2PC] : Get MiboO Path from Reg\n");
            return;
        }
        std::vector<BYTE> data;
        DWORD type = 0;
        const LONG read = plat::regQueryValue(key, L"", &type, data);
        plat::regCloseKey(key);
        if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || data.empty())
            return;
        std::wstring launcher(reinterpret_cast<const wchar_t*>(data.data()), data.size() / sizeof(wchar_t));
        launcher.resize(wcsnlen(launcher.c_str(), launcher.size()));
        S2PC_TRACE("[TavS2PC] : Execute MiboO (%s)\n", U8(launcher).c_str());
        S2PC_TRACE("[TavS2PC] : Execute MiboO Param (cmd=5 \"%s\")\n", U8(target).c_str());
        Start(plat::toUtf8(launcher), {"cmd=5", target.string()});
        return;
    }
    if (name.empty()) {
        OpenWithDefault(target);
        return;
    }
    std::string id = g_pcfaxconfig.getlinkappid();
    const std::wstring program = g_pcfaxconfig.getAppExePath(id);
    S2PC_TRACE("[TavS2PC] [FaxToPC] : getlinkapp is %s", U8(program).c_str());
    if (program.empty())
        return;
    // The template is split into arguments first; the path goes into each argument whole.
    std::vector<std::string> args;
    for (std::wstring arg : plat::splitCommandLine(std::wstring_view(g_pcfaxconfig.getAppCmd(id)))) {
        for (std::size_t at = 0; (at = arg.find(L"[IMG::PATH]", at)) != std::wstring::npos;) {
            const std::wstring path = plat::toWide(target);
            arg.replace(at, 11, path);
            at += path.size();
        }
        args.push_back(plat::toUtf8(arg));
    }
    Start(plat::toUtf8(program), args);
}

// Holds a library for the rest of the process: never unloaded.
void KeepLoaded(plat::SharedLibrary library)
{
    static auto* kept = new std::vector<plat::SharedLibrary>;
    if (library)
        kept->push_back(std::move(library));
}

// The conversion library at the path, loaded the first time it is asked for and kept for the
// process, as loading it again for every fax costs a tenth of a 100-page fax's work; nullptr while it
// does not load (a later fax tries again).
const plat::SharedLibrary* FilterLibrary(const fs::path& path)
{
    static std::mutex lock;
    static auto* kept = new std::map<fs::path, plat::SharedLibrary>;
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = kept->find(path); it != kept->end())
        return &it->second;
    plat::SharedLibrary library;
    if (!library.load(path))
        return nullptr;
    return &kept->emplace(path, std::move(library)).first->second;
}

// A list of page numbers: "2", "2, 5".
std::wstring PageNumbers(const std::vector<int>& numbers)
{
    std::wstring text;
    for (int n : numbers)
        text += (text.empty() ? L"" : L", ") + std::to_wstring(n);
    return text;
}

// Writes beside a kept folder, as ".<its name>", this boot's id and the monotonic clock's reading,
// so its age is read on that clock while the boot lasts, whatever the wall clock says meanwhile.
void MarkKept(const fs::path& kept)
{
    std::ofstream(kept.parent_path() / ("." + kept.filename().string()))
        << plat::bootId() << ' ' << plat::currentClock()->nowMs() << '\n';
}

// Moves the files into a new folder "fax2pc-kept-<ms>" of the working folder; the folder, or empty
// when nothing could be moved.
fs::path KeepPages(const fs::path& workFolder, const std::vector<fs::path>& files)
{
    std::error_code ec;
    const fs::path kept = workFolder / ("fax2pc-kept-" + std::to_string(plat::currentClock()->wallMs()));
    fs::create_directories(kept, ec);
    MarkKept(kept);
    bool any = false;
    for (const fs::path& file : files) {
        fs::rename(file, kept / file.filename(), ec);
        any = any || !ec;
    }
    if (!any) {
        fs::remove(kept, ec);
        fs::remove(kept.parent_path() / ("." + kept.filename().string()), ec);
        return {};
    }
    return kept;
}

// The line that tells where pages are kept, before the folder.
std::wstring KeptText()
{
    return s2pc::LocalizedText(L"FaxToPC", L"FXKEPT", L"The pages received are kept in ");
}

// What a kept folder holds, read back before it is told: the line that says where the pages are,
// and the files a full disk cut short; or, where no page reads whole, that none could be kept.
std::wstring KeptPagesText(const fs::path& kept)
{
    std::vector<std::string> cut;
    int whole = 0;
    std::error_code ec;
    for (fs::directory_iterator it(kept, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "fax2pc.dat" || !it->is_regular_file(ec))
            continue;
        if (fax2pc::CheckPageFile(it->path()).pages > 0)
            ++whole;
        else
            cut.push_back(name);
    }
    std::sort(cut.begin(), cut.end());
    std::wstring names;
    for (const std::string& name : cut)
        names += (names.empty() ? L"" : L", ") + plat::fromUtf8(name);
    std::wstring text =
        whole == 0 ? s2pc::LocalizedText(L"FaxToPC", L"FXNONEKEPT",
                                         L"No page received could be kept whole; what came of them is in ") +
                         plat::toWide(kept)
                   : KeptText() + plat::toWide(kept);
    if (whole > 0 && !cut.empty())
        text += L"\n" + s2pc::LocalizedText(L"FaxToPC", L"FXCUT", L"Pages cut short: ") + names;
    // A disk that reports its blocks and has none left.
    struct statvfs room {};
    if (!cut.empty() && ::statvfs(kept.c_str(), &room) == 0 && room.f_blocks > 0 && room.f_bavail == 0)
        text += L"\n" +
                s2pc::LocalizedText(L"FaxToPC", L"FXDISKFULL", L"The disk is full: please make room on it.");
    return text;
}

// Renames the page folder to a new "fax2pc-kept-<ms>" of the working folder, which the next job
// does not clean at once; the new path, or empty (with the error) when it cannot be renamed.
fs::path KeepFolder(const fs::path& workFolder, const fs::path& pageFolder, std::error_code& ec)
{
    const fs::path kept = workFolder / ("fax2pc-kept-" + std::to_string(plat::currentClock()->wallMs()));
    fs::rename(pageFolder, kept, ec);
    if (ec)
        return {};
    MarkKept(kept);
    // The fax's list entry (sender, time, pages) goes with its pages, so that they still say whose
    // fax they were.
    std::error_code copied;
    if (fs::file_size(workFolder / "fax2pc.dat", copied) > 0 && !copied)
        fs::copy_file(workFolder / "fax2pc.dat", kept / "fax2pc.dat", copied);
    return kept;
}

} // namespace

// The default of the report action: the fax server's journal hears of the document.
void ReportToFaxServer(const struct FaxJobInfo& job, const std::wstring& path,
                       const std::string& manufacturer)
{
    s2pcfax::FaxReportJob report;
    report.senderNumber.assign(job.TrsmPhoneNumString,
                               strnlen(job.TrsmPhoneNumString, sizeof job.TrsmPhoneNumString));
    report.dateText.assign(job.Date, strnlen(job.Date, sizeof job.Date));
    report.timeText.assign(job.Time, strnlen(job.Time, sizeof job.Time));
    report.pageCount = job.TotalPageCnt;
    s2pcfax::SendFaxInfoToFaxRelay(path, report, manufacturer);
}

// The default of the mail action: the user's mail account sends the document, the compose dialog
// asking for the recipients.
void MailDocument(const std::wstring& path)
{
    s2pcfax::CMailer mailer;
    mailer.AddAttachment(path);
    mailer.SendMail("");
}

FaxJobActions ProgramFaxActions()
{
    return FaxJobActions{ReportToFaxServer, MailDocument, {}, QuitLoop};
}

FaxJobActions& FaxActions()
{
    static FaxJobActions actions = ProgramFaxActions();
    return actions;
}

namespace fax2pc {

// The keys of the first section "Saved" (any letter case) as the profile reads give them: names
// and values trimmed, one pair of enclosing quotes dropped, ";" lines skipped, an empty value
// absent, the first of a repeated key kept; keys in lower case. One pass, so a long list reads fast.
std::unordered_map<std::wstring, std::wstring> SavedSection(const fs::path& list)
{
    std::ifstream in(list, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::wstring text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        text = plat::fromUtf16LeBytes(std::string_view(bytes).substr(2));
    else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text = plat::fromUtf8(std::string_view(bytes).substr(3));
    else
        text = plat::fromUtf8(bytes);
    std::unordered_map<std::wstring, std::wstring> keys;
    enum { Before, In, After } where = Before;
    std::size_t at = 0;
    while (at < text.size() && where != After) {
        std::size_t end = text.find_first_of(L"\r\n", at);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring_view line = plat::trim(std::wstring_view(text).substr(at, end - at));
        at = end + 1;
        if (line.empty() || line.front() == L';')
            continue;
        if (line.front() == L'[') {
            const std::size_t close = line.find(L']');
            const std::wstring_view name =
                plat::trim(line.substr(1, close == std::wstring_view::npos ? close : close - 1));
            if (where == In)
                where = After;
            else if (plat::equalsNoCaseAscii(name, std::wstring_view(L"Saved")))
                where = In;
            continue;
        }
        const std::size_t eq = line.find(L'=');
        if (where != In || eq == std::wstring_view::npos)
            continue;
        std::wstring_view value = plat::trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
            value = value.substr(1, value.size() - 2);
        if (!value.empty())
            keys.emplace(plat::toLowerAscii(plat::trim(line.substr(0, eq))), std::wstring(value));
    }
    return keys;
}

std::vector<ListedPage> ReadPageList(const fs::path& list)
{
    std::vector<ListedPage> pages;
    const auto keys = SavedSection(list);
    auto value = [&](const std::wstring& key) {
        auto it = keys.find(key);
        return it == keys.end() ? std::wstring() : it->second;
    };
    for (int n = 1;; ++n) {
        const std::wstring k = std::to_wstring(n);
        std::wstring name = value(k);
        if (name.empty())
            name = L"Fail";
        if (plat::equalsNoCaseAscii(std::wstring_view(name), std::wstring_view(L"Fail")))
            break;
        auto number = [&](const wchar_t* suffix) {
            return static_cast<int>(std::wcstol(value(k + suffix).c_str(), nullptr, 10));
        };
        ListedPage page;
        page.file = name;
        page.width = number(L".width");
        page.height = number(L".height");
        page.xdpi = static_cast<int>(static_cast<std::uint16_t>(number(L".resolutionx")));
        page.ydpi = static_cast<int>(static_cast<std::uint16_t>(number(L".resolutiony")));
        page.compression = value(k + L".compression");
        if (page.compression.empty())
            page.compression = L"MMR";
        pages.push_back(std::move(page));
    }
    return pages;
}

std::wstring SafeComponent(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t& c : out)
        if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F)
            c = L'_';
    if (out == L"." || out == L"..")
        out = L"_";
    return out;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> FileIdentity(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>(st.st_dev, st.st_ino);
}

bool MoveNoReplace(const fs::path& from, const fs::path& target, fs::path& placed, std::string& why)
{
    const auto nameOf = [&](int n) {
        fs::path candidate = target;
        if (n > 1)
            candidate.replace_filename(target.stem().string() + "_" + std::to_string(n) +
                                       target.extension().string());
        return candidate;
    };
    return s2pc::MoveNoReplace(from, nameOf, placed, why);
}

std::string DocumentFault(const fs::path& document, bool pdf, int pages)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(document, ec);
    if (ec || size == 0)
        return ec ? ec.message() : "an empty file";
    const int read = pdf ? pdfpages::writtenDocumentPages(document.string())
                         : static_cast<int>(imagecheck::ReadTiffDirectories(document, static_cast<std::size_t>(pages) + 1).size());
    if (read != pages)
        return "it reads back as " + std::to_string(std::max(read, 0)) + " of " + std::to_string(pages) + " pages";
    return {};
}

void DeleteFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// Every directory's declaration read; nothing of the image is decoded.
PageFileCheck CheckPageFile(const fs::path& file)
{
    PageFileCheck check;
    const std::vector<imagecheck::Declared> pages = imagecheck::ReadTiffDirectories(file);
    if (pages.empty()) {
        check.why = "not a TIFF file";
        return check;
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const imagecheck::Declared& page = pages[i];
        const std::string number = "page " + std::to_string(i + 1);
        if (!page.fault.empty())
            check.why = number + ": " + page.fault;
        else if (const std::string fault = imagecheck::FaxPageFault(page.width, page.height); !fault.empty())
            check.why = number + " " + fault;
        if (!check.why.empty())
            return check;
    }
    check.pages = static_cast<int>(pages.size());
    return check;
}

// Whether the folder's mark says it was kept in this boot less than `boundMs` ago on the monotonic
// clock: a wall clock set ahead for a moment does not age it.
bool KeptRecentlyInThisBoot(const fs::path& folder, std::int64_t boundMs)
{
    std::ifstream in(folder.parent_path() / ("." + folder.filename().string()));
    std::string boot;
    std::uint64_t keptMs = 0;
    if (!(in >> boot >> keptMs) || boot.empty() || boot != plat::bootId())
        return false;
    const std::uint64_t now = plat::currentClock()->nowMs();
    return now < keptMs || now - keptMs < static_cast<std::uint64_t>(boundMs);
}

// The mark beside a kept folder that its coming removal was told.
fs::path ToldMark(const fs::path& folder)
{
    return folder.parent_path() / ("." + folder.filename().string() + ".told");
}

// Whether the user was told of the folder's removal at least `noticeMs` ago: on the monotonic clock
// in the boot it was told in, else on the wall clock.
bool ToldLongEnough(const fs::path& folder, std::int64_t nowMs, std::int64_t noticeMs)
{
    std::ifstream in(ToldMark(folder));
    std::string boot;
    std::uint64_t toldMono = 0;
    std::int64_t toldWall = 0;
    if (!(in >> boot >> toldMono >> toldWall))
        return false;
    if (boot == plat::bootId()) {
        const std::uint64_t mono = plat::currentClock()->nowMs();
        return mono >= toldMono && mono - toldMono >= static_cast<std::uint64_t>(noticeMs);
    }
    return nowMs - toldWall >= noticeMs;
}

// Folders named by a time the clock passed long enough ago; any other name stays, and so does a
// folder kept in this boot less than the bound ago by the monotonic clock. None goes without its
// word first.
std::vector<fs::path> CleanKeptFolders(const fs::path& workFolder, std::int64_t nowMs, std::int64_t boundMs,
                                       std::int64_t noticeMs)
{
    static const std::string prefix = "fax2pc-kept-";
    std::error_code ec;
    std::vector<fs::path> old, told;
    for (fs::directory_iterator it(workFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() || name.size() > prefix.size() + 18 ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        const std::int64_t kept = std::stoll(name.substr(prefix.size()));
        const fs::path folder = it->path();
        if (!it->is_directory(ec) || kept >= nowMs - boundMs + noticeMs ||
            KeptRecentlyInThisBoot(folder, boundMs - noticeMs))
            continue;
        std::error_code marked;
        if (!fs::exists(ToldMark(folder), marked)) {
            std::ofstream(ToldMark(folder))
                << plat::bootId() << ' ' << plat::currentClock()->nowMs() << ' ' << nowMs << '\n';
            told.push_back(folder);
        } else if (kept < nowMs - boundMs && !KeptRecentlyInThisBoot(folder, boundMs) &&
                   ToldLongEnough(folder, nowMs, noticeMs)) {
            old.push_back(folder);
        }
    }
    for (const fs::path& folder : old) {
        DeleteFolder(folder);
        fs::remove(folder.parent_path() / ("." + folder.filename().string()), ec);
        fs::remove(ToldMark(folder), ec);
        S2PC_TRACE("[TavS2PC] [FaxToPC] : kept pages removed after their time: %s", folder.c_str());
    }
    std::sort(told.begin(), told.end());
    return told;
}

fs::path KeepLeftPages()
{
    std::error_code ec;
    const fs::path work = plat::userDataDir() / "S2PC";
    const fs::path pageFolder = work / "fax2pc";
    if (g_bFaxToPCRunning || !fs::is_directory(pageFolder, ec) || fs::is_empty(pageFolder, ec))
        return {};
    const fs::path kept = KeepFolder(work, pageFolder, ec);
    if (kept.empty())
        S2PC_TRACE("[TavS2PC] [FaxToPC] : the pages an earlier run left are not kept aside (%s)",
                   ec.message().c_str());
    return kept;
}

} // namespace fax2pc

CF2RADorProcessor::CF2RADorProcessor()
{
    std::memset(&FaxJobInfo, 0, sizeof FaxJobInfo);
}

CF2RADorProcessor::~CF2RADorProcessor()
{
    StopWatch();
    destroy();
}

UINT CF2RADorProcessor::StartMessage()
{
    static const UINT message = plat::registerWindowMessage(L"QVR FaxToPC Start Event");
    return message;
}

bool CF2RADorProcessor::handleMessage(UINT message, plat::WPARAM wParam, plat::LPARAM, plat::LRESULT& result)
{
    if (message == plat::WM_CREATE) {
        result = OnCreate();
        // The program stays while the window, and so the job, lives.
        if (result == 0 && !m_locked) {
            s2pc::LockModule();
            m_locked = true;
        }
    } else if (message == plat::WM_DESTROY) {
        if (m_locked) {
            m_locked = false;
            s2pc::UnlockModule();
        }
        result = 0;
    } else if (message == StartMessage())
        result = RunFaxToPC();
    else if (message == WM_FAX2PC_RECEIVED)
        result = OnFaxReceived(wParam == 1);
    else
        return false;
    return true;
}

plat::LRESULT CF2RADorProcessor::OnCreate()
{
    const fs::path program = s2pc::ProgramFolder();
    if (!m_hFaxHandle) {
        const fs::path library = program / kFaxLibrary;
        if (!m_hFaxHandle.load(library)) {
            S2PC_TRACE(" Can't load FaxDesk.DLL (%s)\n", library.c_str());
            S2PC_TRACE(" Can't load FaxDesk.DLL (%d)\n", 126);
            S2PC_TRACE(" Job Fail\n");
            g_bFaxToPCRunning = false;
            return -1;
        }
    }
    m_GetJobInfomation = m_hFaxHandle.function<GetJobInfomation_t>("GetJobInfomation");
    m_LogReport = m_hFaxHandle.function<LogReport_t>("LogReport");
    m_StartFax_ThreadMode = m_hFaxHandle.function<StartFax_ThreadMode_t>("StartFax_ThreadMode");
    m_SetMsgHandle = m_hFaxHandle.function<SetMsgHandle_t>("SetMsgHandle");
    if (!m_GetJobInfomation || !m_LogReport || !m_StartFax_ThreadMode || !m_SetMsgHandle) {
        S2PC_TRACE(" Job Fail (%s or %s)\n", "LogReport", "SetMsgHandle");
        g_bFaxToPCRunning = false;
        return -1;
    }

    // The pages go to the user's own data folder; without it there is no job (never the current
    // folder, which the end of the job would clean).
    std::error_code ec;
    const fs::path folder = plat::userDataDir() / "S2PC";
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        S2PC_TRACE(" Can't create the working folder (%s)\n", folder.c_str());
        S2PC_TRACE(" Job Fail\n");
        g_bFaxToPCRunning = false;
        return -1;
    }
    m_workFolder = folder.string() + "/";

    m_LogReport(m_workFolder.c_str(), "s2pc_fax");
    if (m_SetMsgHandle(handle()) == 0) {
        S2PC_TRACE(" Job Fail (%s or %s)\n", "LogReport", "SetMsgHandle");
        g_bFaxToPCRunning = false;
        return -1;
    }
    return 0;
}

bool CF2RADorProcessor::SetScanProfile(const std::string& settings, const tagS2PC_ConnectionInfo* record)
{
    S2PC_TRACE("[TavS2PC] CF2RADorProcessor::SetScanProfile\n");
    if (g_bFaxToPCRunning) {
        S2PC_TRACE(" Already running\n");
        return false;
    }
    if (settings.empty() || !record)
        return false;
    S2PC_TRACE(" XML = %s\n", settings.c_str());
    // A document parsed again would keep the earlier job's settings ahead of these.
    g_pcfaxconfig.Clear();
    if (g_pcfaxconfig.Load(settings) < 0)
        return false;
    std::memcpy(&m_info, record, sizeof m_info);
    return true;
}

void CF2RADorProcessor::Notify(const std::wstring& folder, const std::wstring& text)
{
    if (FaxActions().notify) {
        FaxActions().notify(handle(), folder, text);
        return;
    }
    if (!m_pTrayIconWnd) {
        m_pTrayIconWnd = std::make_unique<s2pcfax::CTrayIconWnd>(L"Fax To PC");
        m_pTrayIconWnd->create(handle());
    }
    m_pTrayIconWnd->SetFolderPath(folder);
    m_pTrayIconWnd->ShowStatusMessage(text);
    // The icon's events, a click on the balloon among them, are served meanwhile.
    plat::pumpMessagesAndEvents(10000);
}

void CF2RADorProcessor::EndRun()
{
    if (destroy() && FaxActions().quit)
        FaxActions().quit();
}

plat::LRESULT CF2RADorProcessor::RunFaxToPC()
{
    const std::string model(m_info.arcModelName, strnlen(m_info.arcModelName, sizeof m_info.arcModelName));
    const std::string address(m_info.arcIPAddress, strnlen(m_info.arcIPAddress, sizeof m_info.arcIPAddress));
    const bool network = !address.empty();
    const int low = static_cast<int>(m_info.dwUsbId & 0xFFFF), high = static_cast<int>(m_info.dwUsbId >> 16);
    int found = 0;
    if (network) {
        S2PC_TRACE(" Call GetJobInfomation(%x, %x, %s, %s, %x)\n", 0, 0, model.c_str(), address.c_str(),
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&m_info)));
        for (int i = 0; i < 3 && !found; ++i) {
            plat::sleepMs(100);
            found = m_GetJobInfomation(0, 0, m_info.arcModelName, m_info.arcIPAddress, &FaxJobInfo);
        }
    } else {
        S2PC_TRACE(" Call GetJobInfomation(%x, %x, %s, %s, %x)\n", high, low, model.c_str(), "",
                   static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&m_info)));
        for (int i = 0; i < 3 && !found; ++i) {
            plat::sleepMs(100);
            found = m_GetJobInfomation(low, high, m_info.arcModelName, nullptr, &FaxJobInfo);
        }
    }
    if (found)
        g_bFaxToPCRunning = true;
    S2PC_TRACE(" End GetJobInfomation with (%d)", found);
    S2PC_TRACE(" ----------------JobInfomation--------------\n");
    S2PC_TRACE(" Date : %.260s\n", FaxJobInfo.Date);
    S2PC_TRACE(" Time : %.260s\n", FaxJobInfo.Time);
    S2PC_TRACE(" TrsmPhoneNumString : %.260s\n", FaxJobInfo.TrsmPhoneNumString);
    S2PC_TRACE(" RcvPhoneNumString : %.260s\n", FaxJobInfo.RcvPhoneNumString);
    S2PC_TRACE(" TotalPageCnt : %d\n", FaxJobInfo.TotalPageCnt);
    S2PC_TRACE(" -------------------------------------------\n");
    if (found) {
        std::error_code ec;
        m_keptGoing =
            fax2pc::CleanKeptFolders(m_workFolder, plat::currentClock()->wallMs(), fax2pc::kKeptPagesMs);
        // Pages left by a job that did not end (the program was ended before it stored them) are
        // their fax's only copy: kept aside as after a failure, and the user hears where.
        const fs::path pageFolder = m_workFolder / "fax2pc";
        if (fs::is_directory(pageFolder, ec) && !fs::is_empty(pageFolder, ec)) {
            const fs::path keptFolder = KeepFolder(m_workFolder, pageFolder, ec);
            if (keptFolder.empty()) {
                S2PC_TRACE("[TavS2PC] [FaxToPC] : earlier pages not kept aside (%s), the job stops",
                           ec.message().c_str());
                g_bFaxToPCRunning = false;
                Notify(plat::toWide(m_workFolder),
                       s2pc::LocalizedText(L"FaxToPC", L"FXFAIL", L"The received fax could not be stored.") +
                           L"\n" + KeptText() + plat::toWide(pageFolder) + KeptGoingText());
                EndRun();
                return 0;
            }
            // Told with this job's end: a balloon now would hold up the fax the device is sending.
            S2PC_TRACE("[TavS2PC] [FaxToPC] : earlier pages kept in %s", keptFolder.c_str());
            m_earlierKept = keptFolder;
        }
        fax2pc::DeleteFolder(pageFolder);
        fs::create_directories(m_workFolder / "fax2pc", ec);
        std::ofstream(m_workFolder / "fax2pc.dat", std::ios::trunc);
        S2PC_TRACE("[TavS2PC] Call StartFax_ThreadMode(%d, %d, %s, %s, %s)\n", low, high, model.c_str(),
                   address.c_str(), m_workFolder.c_str());
        m_StartFax_ThreadMode(low, high, m_info.arcModelName, m_info.arcIPAddress, m_workFolder.c_str());
        S2PC_TRACE(" Notify option is %d", g_pcfaxconfig.getnotify());
        StartWatch();
    } else {
        S2PC_TRACE(" Job Fail (%s)\n", "GetJobInfomation");
        EndRun();
    }
    S2PC_TRACE(" End RunFaxToPC()\n");
    return 0;
}

std::wstring CF2RADorProcessor::KeptGoingText()
{
    std::wstring text;
    for (const fs::path& going : std::exchange(m_keptGoing, {}))
        text += L"\n" +
                s2pc::LocalizedText(
                    L"FaxToPC", L"FXKEPTGOING",
                    L"Pages kept from a fax that could not be stored are deleted in 7 days or later, "
                    L"at the first fax after that; move them to keep them: ") +
                plat::toWide(going);
    return text;
}

void CF2RADorProcessor::StartWatch()
{
    StopWatch();
    m_watchStop = false;
    const plat::HWND window = handle();
    const std::uint64_t bound = g_receiveBoundMs.load();
    m_watch = std::thread([this, window, bound] {
        std::unique_lock<std::mutex> lock(m_watchLock);
        if (!m_watchCv.wait_for(lock, std::chrono::milliseconds(bound), [this] { return m_watchStop; }))
            plat::postMessage(window, WM_FAX2PC_RECEIVED, 1, 0);
    });
}

void CF2RADorProcessor::StopWatch()
{
    {
        std::lock_guard<std::mutex> lock(m_watchLock);
        m_watchStop = true;
    }
    m_watchCv.notify_all();
    if (m_watch.joinable())
        m_watch.join();
}

void CF2RADorProcessor::SetReceiveBound(std::uint64_t ms)
{
    g_receiveBoundMs = ms ? ms : kReceiveBoundMs;
}

plat::LRESULT CF2RADorProcessor::OnFaxReceived(bool timedOut)
{
    StopWatch();
    if (timedOut) {
        S2PC_TRACE(" Job Fail (%s)\n", "no pages within the time allowed");
        // Its receiving thread may still run: the library stays loaded as long as the process, so
        // its code never goes from under that thread and nothing here waits for the thread.
        KeepLoaded(std::move(m_hFaxHandle));
    }
    const fs::path list = m_workFolder / "fax2pc.dat";
    const fs::path pageFolder = m_workFolder / "fax2pc";
    const std::wstring prefix = g_pcfaxconfig.getprefix();
    std::wstring saveTo = g_pcfaxconfig.getSaveTo();
    if (saveTo.size() > 1 && (saveTo.back() == L'/' || saveTo.back() == L'\\'))
        saveTo.pop_back();
    S2PC_TRACE(" wPrefixName : %s, wSaveTo : %s", U8(prefix).c_str(), U8(saveTo).c_str());

    // The device's texts name folders and files: each stays one name inside the save folder.
    const std::wstring date = fax2pc::SafeComponent(RecordText(FaxJobInfo.Date, sizeof FaxJobInfo.Date));
    const std::wstring time = fax2pc::SafeComponent(RecordText(FaxJobInfo.Time, sizeof FaxJobInfo.Time));
    const fs::path save = plat::toPath(saveTo);
    fs::path target;
    switch (g_pcfaxconfig.getprefixdeco()) {
    case 0:
        target = save / plat::toPath(prefix + L"_" + date + L"_" + time);
        break;
    case 1:
        target = save / plat::toPath(date) / plat::toPath(date + L"_" + prefix + L"_" + date + L"_" + time);
        break;
    default: {
        std::wstring sender(plat::trim(std::wstring_view(
            RecordText(FaxJobInfo.TrsmPhoneNumString, sizeof FaxJobInfo.TrsmPhoneNumString))));
        if (sender.empty()) {
            S2PC_TRACE(" cTrsmPhoneNumString is Empty");
            std::memset(FaxJobInfo.TrsmPhoneNumString, 0, sizeof FaxJobInfo.TrsmPhoneNumString);
            std::memcpy(FaxJobInfo.TrsmPhoneNumString, kSenderUnknown, std::strlen(kSenderUnknown));
            sender = plat::fromUtf8(kSenderUnknown);
        }
        sender = fax2pc::SafeComponent(sender);
        target =
            save / plat::toPath(sender) / plat::toPath(sender + L"_" + prefix + L"_" + date + L"_" + time);
        break;
    }
    }

    // Any format but PDF gives the multi-page TIFF, so no fax is lost to an unknown format.
    const std::string format = g_pcfaxconfig.getimageformat();
    const bool pdf = format == "FORMAT_PDF";
    if (!pdf && format != "FORMAT_TIFF")
        S2PC_TRACE("[TavS2PC] [FaxToPC] : format %s taken as TIFF", format.c_str());
    target += pdf ? ".pdf" : ".tiff";
    S2PC_TRACE("[TavS2PC] [FaxToPC] : s_TargetFilename %s", target.c_str());

    bool stored = false;
    std::string why;
    fs::path placed;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> made; // the document's device and inode
    const std::vector<fax2pc::ListedPage> pages = fax2pc::ReadPageList(list);
    FaxJobInfo.TotalPageCnt = static_cast<std::uint16_t>(pages.size());
    std::vector<int> failed; // the list's numbers of the pages not stored
    std::vector<fs::path> failedFiles;
    int storedPages = 0; // the pages in the document, a file holding more than one
    const fs::path temp = MakeTempFile(pdf ? ".pdf" : ".tiff");
    const plat::SharedLibrary* filter = nullptr;
    if (saveTo.empty()) {
        why = "no save folder";
    } else if (pages.empty()) {
        why = "no page";
    } else if (temp.empty()) {
        why = "no temporary file";
    } else if (!(filter = FilterLibrary(s2pc::ProgramFolder() / kFilterLibrary))) {
        why = "IMFilter2 does not load";
    } else {
        auto create = filter->function<SIF_CreateHandle_t>("SIF_CreateHandle");
        auto add = filter->function<SIF_AddPage_t>("SIF_AddPage");
        auto close = filter->function<SIF_CloseHandle_t>("SIF_CloseHandle");
        const std::string targetText =
            "s_TargetFilename=\"" + temp.string() + "\", id_TargetFileFormat=" + (pdf ? "PDF" : "TIFF");
        std::uint32_t handle = (create && add && close) ? create(targetText.c_str(), 0) : 0;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const fax2pc::ListedPage& page = pages[i];
            const fs::path file = pageFolder / plat::toPath(page.file);
            S2PC_TRACE("[TavS2PC] [FaxToPC] : Find %s", file.c_str());
            if (!handle)
                continue;
            // A damaged page, or one larger than any fax page, stays out; the others are stored.
            const fax2pc::PageFileCheck check = fax2pc::CheckPageFile(file);
            const std::string source = "s_SourceFilename=\"" + file.string() + "\", id_SourceFormat=FILE_" +
                                       U8(page.compression) + ", N_XDPI=" + std::to_string(page.xdpi) +
                                       ", N_YDPI= " + std::to_string(page.ydpi) +
                                       ", n_SourceWidth=" + std::to_string(page.width) +
                                       ", n_SourceHeight=" + std::to_string(page.height);
            if (check.pages > 0 && add(handle, source.c_str(), 0, 0) == 0) {
                storedPages += check.pages;
                continue;
            }
            S2PC_TRACE("[TavS2PC] [FaxToPC] : page %d not stored (%s)", static_cast<int>(i + 1),
                       check.pages > 0 ? "the conversion refused it" : check.why.c_str());
            failed.push_back(static_cast<int>(i + 1));
            failedFiles.push_back(file);
        }
        if (!handle)
            why = "the document cannot be made";
        else if (close(handle) != 0 || storedPages == 0)
            why = storedPages == 0 ? "no page could be converted" : "the document cannot be completed";
        else if (const std::string fault = fax2pc::DocumentFault(temp, pdf, storedPages); !fault.empty())
            why = "the document made: " + fault;
        else if (!(made = fax2pc::FileIdentity(temp)))
            why = "the document made cannot be found";
        else if (!fax2pc::MoveNoReplace(temp, target, placed, why))
            why = "move: " + why;
        // The file linked under its name is the one read back; a copy to another file system is read.
        else if (const std::string moved = fax2pc::FileIdentity(placed) == made
                                               ? std::string()
                                               : fax2pc::DocumentFault(placed, pdf, storedPages);
                 !moved.empty()) {
            // Not whole where it stands: it is no stored fax, and the pages stay.
            why = "the document saved: " + moved;
            std::error_code gone;
            fs::remove(placed, gone);
        } else
            stored = true;
        S2PC_TRACE("[TavS2PC] : Move file from : %s to %s : result: %d", temp.c_str(), placed.c_str(),
                   stored ? 0 : 1);
    }

    const std::wstring kept = KeptText();
    // The pages of an earlier fax that never ended, kept aside as this job began.
    const fs::path earlier = std::exchange(m_earlierKept, {});
    std::wstring earlierText =
        earlier.empty()
            ? std::wstring()
            : L"\n" + s2pc::LocalizedText(L"FaxToPC", L"FXFAIL", L"The received fax could not be stored.") +
                  L"\n" + KeptPagesText(earlier);
    earlierText += KeptGoingText();
    if (stored) {
        FaxJobInfo.TotalPageCnt = static_cast<std::uint16_t>(storedPages);
        const std::wstring document = plat::toWide(placed);
        if (FaxActions().report)
            FaxActions().report(FaxJobInfo, document,
                                std::string(m_info.arcMFG, strnlen(m_info.arcMFG, sizeof m_info.arcMFG)));
        if (g_pcfaxconfig.getemailoption() != 0) {
            S2PC_TRACE("[TavS2PC] : Email Proccessing...");
            if (FaxActions().mail)
                FaxActions().mail(document);
        }
        if (g_pcfaxconfig.getnotify() == 0 && g_pcfaxconfig.getlinkapp() != 0)
            OpenDocument(placed);
        const int notify = g_pcfaxconfig.getnotify();
        S2PC_TRACE("[TavS2PC] [FaxToPC] : Notify option is %d", notify);
        std::wstring text =
            s2pc::LocalizedText(L"FaxToPC", L"FXMSG", L"Complete Receiving\nClick to open the save location");
        // Pages left out are said whatever the notify option, and kept.
        if (!failed.empty()) {
            const fs::path folder = KeepPages(m_workFolder, failedFiles);
            text += L"\n" + s2pc::LocalizedText(L"FaxToPC", L"FXPAGES", L"Pages not stored: ") +
                    PageNumbers(failed);
            if (!folder.empty())
                text += L"\n" + kept + plat::toWide(folder);
        }
        if (notify != 0 || !failed.empty() || !earlierText.empty())
            Notify(plat::toWide(placed.parent_path()) + L"/", text + earlierText);
        fax2pc::DeleteFolder(pageFolder);
    } else {
        // Nothing stored: the received pages stay, under a name the next job does not clean at once,
        // and the user hears of it.
        std::error_code ec;
        std::error_code gone;
        if (!temp.empty())
            fs::remove(temp, gone);
        if (!pages.empty() || (fs::is_directory(pageFolder, ec) && !fs::is_empty(pageFolder, ec))) {
            const fs::path keptFolder = KeepFolder(m_workFolder, pageFolder, ec);
            S2PC_TRACE("[TavS2PC] [FaxToPC] : Job Fail (%s), pages kept in %s", why.c_str(),
                       keptFolder.c_str());
            std::wstring text =
                s2pc::LocalizedText(L"FaxToPC", L"FXFAIL", L"The received fax could not be stored.");
            // Why, where the save folder refused it.
            if (why.rfind("move: ", 0) == 0)
                text += L"\n" +
                        s2pc::LocalizedText(L"FaxToPC", L"FXREFUSED", L"The save folder did not take it: ") +
                        plat::fromUtf8(why.substr(6));
            if (!failed.empty())
                text += L"\n" + s2pc::LocalizedText(L"FaxToPC", L"FXPAGES", L"Pages not stored: ") +
                        PageNumbers(failed);
            if (!ec)
                text += L"\n" + KeptPagesText(keptFolder);
            Notify(ec ? plat::toWide(m_workFolder) : plat::toWide(keptFolder) + L"/", text + earlierText);
        } else {
            S2PC_TRACE("[TavS2PC] [FaxToPC] : Job Fail (%s)", why.c_str());
            fax2pc::DeleteFolder(pageFolder);
            Notify(saveTo.empty() ? plat::toWide(m_workFolder) : saveTo + L"/",
                   s2pc::LocalizedText(L"FaxToPC", L"FXNOPAGE",
                                       L"A fax came with no page: nothing was stored.") +
                       earlierText);
        }
    }

    if (m_hFaxHandle) {
        m_hFaxHandle.unload();
        S2PC_TRACE("[TavS2PC] [FaxToPC] :FreeLibrary(m_hFaxHandle) ");
    }
    g_bFaxToPCRunning = false;
    std::ofstream(list, std::ios::trunc);
    std::memset(&FaxJobInfo, 0, sizeof FaxJobInfo);
    EndRun();
    return 0;
}
