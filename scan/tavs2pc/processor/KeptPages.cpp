// Scanned pages that could not be saved: moved out of the job's working folder into a folder of the
// user's data that no job cleans, and told. A working folder carries a lock its run holds for its
// life, so the next run knows the folders of runs that were ended mid-job and keeps their pages too.
#include "S2PCScanProcessor.h"

#include "FileMove.h"
#include "LangTexts.h"
#include "LocalizedTexts.h"
#include "ProgramFolder.h"
#include "TavS2PCLog.h"

#include <plat/folders.h>
#include <plat/process.h>
#include <plat/text.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kRunLock = ".run";
constexpr const char* kRawFolder = "S2PCRawFiles";
// A working folder without its lock is taken as a run's only after this long: its run may be
// between making the folder and taking the lock.
constexpr auto kUnlockedAge = std::chrono::minutes(10);

// The page number of "S2PCEnh(page_0003).tiff" or "S2PCRaw(page_0003).tiff" (3), -1 for any other name.
int PageNumber(const std::string& name, const std::string& kind)
{
    const std::string head = "S2PC" + kind + "(page_", tail = ").tiff";
    if (name.size() != head.size() + 4 + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(head.size() + 4, tail.size(), tail) != 0)
        return -1;
    const std::string digits = name.substr(head.size(), 4);
    if (digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(digits.c_str());
}

// The pages of a working folder by number: each processed page, else its raw page.
std::map<int, fs::path> PagesOf(const fs::path& folder)
{
    std::map<int, fs::path> pages;
    std::error_code ec;
    for (fs::directory_iterator it(folder / kRawFolder, ec), end; !ec && it != end; it.increment(ec))
        if (const int n = PageNumber(it->path().filename().string(), "Raw");
            n >= 0 && it->is_regular_file(ec))
            pages[n] = it->path();
    ec.clear();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (const int n = PageNumber(it->path().filename().string(), "Enh");
            n >= 0 && it->is_regular_file(ec))
            pages[n] = it->path();
    return pages;
}

// A new folder "scan-kept-XXXXXX" in the folder; empty when none can be made.
fs::path NewKeptFolder(const fs::path& in)
{
    std::error_code ec;
    fs::create_directories(in, ec);
    std::string pattern = (in / "scan-kept-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

// The text with its "%s" replaced by the folders.
std::wstring Filled(std::wstring text, const std::vector<fs::path>& folders)
{
    std::wstring names;
    for (const fs::path& folder : folders)
        names += (names.empty() ? L"" : L", ") + plat::fromUtf8(folder.string());
    if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, names);
    return text;
}

} // namespace

fs::path CS2PCScanProcessor::KeptPagesFolder()
{
    return plat::userDataDir() / "S2PC";
}

std::vector<fs::path> CS2PCScanProcessor::KeepPages(const fs::path& workFolder)
{
    const std::map<int, fs::path> pages = PagesOf(workFolder);
    if (pages.empty())
        return {};
    std::vector<fs::path> folders;
    const fs::path kept = NewKeptFolder(KeptPagesFolder());
    std::size_t left = pages.size();
    if (!kept.empty()) {
        for (const auto& [number, page] : pages) {
            char name[32];
            std::snprintf(name, sizeof name, "page_%04d.tiff", number + 1);
            std::string why;
            if (s2pc::MoveReplacing(page, kept / name, why))
                --left;
            else
                S2PC_ERROR("the page %s could not be kept in %s: %s", page.c_str(), kept.c_str(),
                           why.c_str());
        }
        std::error_code ec;
        if (left < pages.size())
            folders.push_back(kept);
        else
            fs::remove(kept, ec);
    }
    if (left == 0)
        return folders;
    // What could not be moved stays on its own disk, out of every job's way.
    std::error_code ec;
    const fs::path inPlace = NewKeptFolder(workFolder.parent_path());
    if (!inPlace.empty())
        fs::rename(workFolder, inPlace / "pages", ec);
    if (inPlace.empty() || ec) {
        S2PC_ERROR("the pages left in %s could not be kept: %s", workFolder.c_str(),
                   inPlace.empty() ? "no folder" : ec.message().c_str());
        if (!inPlace.empty())
            fs::remove(inPlace, ec);
        return {};
    }
    folders.push_back(inPlace / "pages");
    return folders;
}

bool CS2PCScanProcessor::TakeRunLock(const fs::path& workFolder)
{
    const int fd =
        ::open((workFolder / kRunLock).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    ReleaseRunLock();
    m_runLock = fd;
    return true;
}

void CS2PCScanProcessor::ReleaseRunLock()
{
    if (m_runLock >= 0)
        ::close(m_runLock);
    m_runLock = -1;
}

std::vector<fs::path> CS2PCScanProcessor::KeepEarlierRuns()
{
    std::vector<fs::path> kept;
    std::vector<fs::path> ended;
    const fs::path temp = plat::tempDir();
    std::error_code ec;
    for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = it->path();
        const std::string name = folder.filename().string();
        // Only the folders "s2pcXXXXXX" of this user's runs, never a link.
        struct stat st {};
        if (name.size() != 10 || name.compare(0, 4, "s2pc") != 0 || ::lstat(folder.c_str(), &st) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const int fd = ::open((folder / kRunLock).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            const bool running = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            if (running)
                continue;
        } else {
            const int error = errno;
            const auto age = std::chrono::system_clock::now() -
                             std::chrono::system_clock::from_time_t(static_cast<std::time_t>(st.st_mtime));
            if (error != ENOENT || age < kUnlockedAge)
                continue;
        }
        ended.push_back(folder);
    }
    for (const fs::path& folder : ended) {
        for (const fs::path& pages : KeepPages(folder)) {
            S2PC_ERROR("the pages of an earlier run that did not end are kept in %s", pages.c_str());
            kept.push_back(pages);
        }
        if (fs::exists(folder, ec) && !DeleteDir(plat::fromUtf8(folder.string())))
            S2PC_ERROR("the working folder %s of an earlier run could not be removed", folder.c_str());
    }
    return kept;
}

void CS2PCScanProcessor::TellKept(const std::vector<fs::path>& folders, bool earlier)
{
    if (folders.empty())
        return;
    const std::wstring text =
        earlier ? s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", L"S2PCEARLIER",
                                     L"A scan that did not end left pages: they are kept in %s.")
                : s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", L"S2PCKEPT",
                                     L"The scan could not be saved: its pages are kept in %s.");
    const fs::path& first = folders.front();
    if (!StartPingback({"/f", first.string(), "/m", plat::toUtf8(Filled(text, folders)), "/w", "0"}))
        S2PC_ERROR("the notice of the kept pages in %s could not be shown (error %d)", first.c_str(), errno);
}

namespace {

// A job that runs: its working folder (the script session's pages) or its save folder (the light
// session's).
struct RunningJob {
    fs::path work, save;
    // The light session's note for the next run, held locked while the job runs: a run killed
    // mid-job leaves it, and the next run tells what the job left in its save folder.
    fs::path note;
    int noteLock = -1;
};

std::mutex g_runningLock;
std::map<const void*, RunningJob>& Running()
{
    static std::map<const void*, RunningJob> jobs;
    return jobs;
}

// Where the notes a run leaves for the next one go.
fs::path NotesFolder()
{
    return CS2PCScanProcessor::KeptPagesFolder() / "notes";
}

// Leaves a note for the next run: the folder to open, then the text.
void LeaveNote(const fs::path& folder, const std::wstring& text)
{
    std::error_code ec;
    fs::create_directories(NotesFolder(), ec);
    std::string pattern = (NotesFolder() / "scan-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    const std::string note = folder.string() + "\n" + plat::toUtf8(text);
    const bool written = fd >= 0 &&
                         ::write(fd, note.data(), note.size()) == static_cast<ssize_t>(note.size()) &&
                         ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!written) {
        ::unlink(pattern.c_str());
        S2PC_ERROR("the note for the next run could not be left: %s", plat::toUtf8(text).c_str());
    }
}

constexpr const char* kRunNotePrefix = "run-";

// Leaves the note a light-session job holds while it runs: its save folder, locked by `lock`.
fs::path LeaveRunNote(const fs::path& save, int& lock)
{
    std::error_code ec;
    fs::create_directories(NotesFolder(), ec);
    std::string pattern = (NotesFolder() / (std::string(kRunNotePrefix) + "XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    const std::string text = save.string();
    const bool written = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         ::fsync(fd) == 0;
    if (!written) {
        if (fd >= 0) {
            ::unlink(pattern.c_str());
            ::close(fd);
        }
        S2PC_ERROR("the note of the running job in %s could not be left", save.c_str());
        return {};
    }
    lock = fd;
    return pattern;
}

// The job ended: its note goes.
void DropRunNote(RunningJob& job)
{
    if (!job.note.empty())
        ::unlink(job.note.c_str());
    if (job.noteLock >= 0)
        ::close(job.noteLock);
    job.note.clear();
    job.noteLock = -1;
}

// Whether the name is one the image engine writes a file under until it is whole ("<name>.part<pid>").
bool EnginePartName(const std::string& name)
{
    const std::size_t at = name.rfind(".part");
    return at != std::string::npos && at + 5 < name.size() &&
           name.find_first_not_of("0123456789", at + 5) == std::string::npos;
}

// The files of the folder made since `since` (with two seconds' slack for coarse file times), by
// name; none the engine is still writing.
std::vector<std::string> FilesMadeSince(const fs::path& folder, const struct timespec& since)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        const std::string name = it->path().filename().string();
        if (!EnginePartName(name) && ::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtim.tv_sec + 2 >= since.tv_sec)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Tells what the job of a run that ended without ending its job left in its save folder, and
// removes the note; a note a live run holds stays.
void TellRunNote(const fs::path& note)
{
    const int fd = ::open(note.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    std::string folder(static_cast<std::size_t>(std::min<off_t>(st.st_size, 1 << 16)), '\0');
    const bool read = ::read(fd, folder.data(), folder.size()) == static_cast<ssize_t>(folder.size());
    ::close(fd);
    const std::vector<std::string> left =
        read ? FilesMadeSince(folder, st.st_mtim) : std::vector<std::string>();
    if (!left.empty()) {
        std::wstring names;
        for (const std::string& name : left)
            names += (names.empty() ? L"" : L", ") + plat::fromUtf8(name);
        std::wstring text = s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", L"S2PCLEFT",
                                               L"A scan that did not end left pages in %s: %s.");
        for (const std::wstring& part : {plat::fromUtf8(folder), names})
            if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos)
                text.replace(at, 2, part);
        plat::Process notice;
        if (!notice.start(s2pc::ProgramFolder() / "Pingback.exe",
                          {"/f", folder, "/m", plat::toUtf8(text), "/w", "0"})) {
            S2PC_ERROR("the note %s could not be told", note.c_str());
            return;
        }
    }
    std::error_code ec;
    fs::remove(note, ec);
}

} // namespace

void CS2PCScanProcessor::ListRunningJob(bool running)
{
    std::lock_guard<std::mutex> lock(g_runningLock);
    if (!running) {
        if (auto it = Running().find(this); it != Running().end()) {
            DropRunNote(it->second);
            Running().erase(it);
        }
        return;
    }
    RunningJob job;
    if (m_nScanEngineType == 0) {
        job.work = plat::toUtf8(m_szProcFilesPath);
    } else {
        job.save = plat::toUtf8(m_tcDestinationPath);
        job.note = LeaveRunNote(job.save, job.noteLock);
    }
    if (auto it = Running().find(this); it != Running().end())
        DropRunNote(it->second);
    Running()[this] = job;
}

void CS2PCScanProcessor::KeepRunningJobs()
{
    std::vector<RunningJob> jobs;
    {
        std::lock_guard<std::mutex> lock(g_runningLock);
        for (auto& [processor, job] : Running()) {
            jobs.push_back(job);
            // The note left below says it all.
            if (!job.note.empty())
                ::unlink(job.note.c_str());
        }
    }
    const std::wstring text =
        s2pc::GetIniString(s2pctexts::LanguageFile(), L"ScanToPC", L"S2PCENDED",
                           L"A scan was cut off by the end of the session: its pages are in %s.");
    for (const RunningJob& job : jobs) {
        std::vector<fs::path> folders;
        if (!job.work.empty())
            folders = KeepPages(job.work);
        else if (!job.save.empty())
            folders.push_back(job.save);
        if (folders.empty())
            continue;
        S2PC_ERROR("the session ends during a job: its pages are in %s", folders.front().c_str());
        LeaveNote(folders.front(), Filled(text, folders));
    }
}

void CS2PCScanProcessor::TellEarlierNotes()
{
    std::error_code ec;
    std::vector<fs::path> notes;
    for (fs::directory_iterator it(NotesFolder(), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            notes.push_back(it->path());
    for (const fs::path& note : notes) {
        if (note.filename().string().rfind(kRunNotePrefix, 0) == 0) {
            TellRunNote(note);
            continue;
        }
        std::ifstream in(note, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        const std::size_t line = bytes.find('\n');
        if (line != std::string::npos) {
            plat::Process notice;
            if (!notice.start(s2pc::ProgramFolder() / "Pingback.exe",
                              {"/f", bytes.substr(0, line), "/m", bytes.substr(line + 1), "/w", "0"})) {
                S2PC_ERROR("the note %s could not be told", note.c_str());
                continue;
            }
        }
        fs::remove(note, ec);
    }
}
