// The framework logger: module registry, preferences, the shared log file and line writing.
#include "core/SLogger.h"

#include "core/SCriticalSection.h"
#include "core/TPreferencesStorage.h"
#include "core/VFStringRoutines.h"

#include "plat/clock.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "plat/trace.h"

#include <atomic>
#include <cstdarg>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace VeltorFramework::Logger {
namespace {

constexpr std::size_t kLineChars = 1024;

// The shared log file: opened by the first module entry, closed when the last one goes.
std::atomic<int> logFd{-1};
std::atomic<int> fileUsers{0};

void holdLogFile(const std::string& path)
{
    if (fileUsers.fetch_add(1) == 0) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        logFd.store(fd);
    }
}

void releaseLogFile()
{
    if (fileUsers.fetch_sub(1) == 1) {
        int fd = logFd.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }
}

struct Registry {
    SCriticalSection lock;
    std::map<std::wstring, std::unique_ptr<SLogModule>, std::less<>> entries;
    std::filesystem::path modulePathOverride;
    std::string preferencesPath; // remembered once found
    bool alive = true;
    ~Registry()
    {
        SCriticalSectionLock hold(lock);
        entries.clear();
        alive = false;
    }
};

Registry& registry()
{
    static Registry r;
    return r;
}

// The path of the library that holds the framework (or the test's override).
std::filesystem::path modulePath(Registry& r)
{
    if (!r.modulePathOverride.empty())
        return r.modulePathOverride;
    return plat::modulePath(reinterpret_cast<const void*>(&getLogModule));
}

std::string withExtension(std::filesystem::path p, const char* extension)
{
    p.replace_extension(extension);
    return p.string();
}

// Entries asked for after the registry went away at exit: silent.
SLogModule& silentModule()
{
    static SLogModule* silent = new SLogModule();
    return *silent;
}

} // namespace

SLogModule::~SLogModule()
{
    if (holdsFile_)
        releaseLogFile();
}

SLogModule& getLogModule(const wchar_t* tag)
{
    Registry& r = registry();
    SCriticalSectionLock hold(r.lock);
    if (!r.alive)
        return silentModule();
    std::wstring_view wanted = tag ? tag : L"";
    auto found = r.entries.find(wanted);
    if (found != r.entries.end())
        return *found->second;
    std::wstring key(wanted);

    auto entry = std::make_unique<SLogModule>();
    std::filesystem::path module = modulePath(r);
    std::string logPath = withExtension(module, ".log");
    entry->logFilePath_.assign(plat::fromCodePage(logPath).c_str());

    if (r.preferencesPath.empty()) {
        std::string ini = withExtension(module, ".ini");
        std::error_code ec;
        if (!module.empty() && std::filesystem::is_regular_file(ini, ec))
            r.preferencesPath = ini;
    }
    if (!r.preferencesPath.empty()) {
        SPreferencesStorage prefs(r.preferencesPath);
        std::string narrowTag = plat::toCodePage(key);
        int mode = 0;
        prefs.readInt("Modules", narrowTag.c_str(), mode);
        entry->mode_ = mode;
        std::string notice = "Module " + narrowTag;
        if (mode & LogToDebugger)
            notice += " logs to debug console";
        if (mode & LogToFile)
            notice += " logs to file";
        if (mode & LogBeep)
            notice += " beeps";
        if (mode == 0)
            notice += " does not log";
        notice += ". For settings see: " + r.preferencesPath + "\r\n";
        plat::trace(std::string_view(notice));
        int flag = 0;
        if (prefs.readInt("Format", "ShowTime", flag))
            entry->showTime_ = flag != 0;
        flag = 0;
        if (prefs.readInt("Format", "ShowModule", flag))
            entry->showModule_ = flag != 0;
        flag = 0;
        if (prefs.readInt("Format", "ShowThread", flag))
            entry->showThread_ = flag != 0;
    }
    if (entry->mode_ != 0)
        entry->moduleName_.assign(key.c_str(), key.size());
    entry->toDebugger_ = (entry->mode_ & LogToDebugger) != 0;
    entry->toFile_ = (entry->mode_ & LogToFile) != 0;
    holdLogFile(logPath);
    entry->holdsFile_ = true;

    SLogModule& made = *entry;
    r.entries.emplace(std::move(key), std::move(entry));
    return made;
}

bool SLogModule::active() const
{
    return toDebugger_ || (toFile_ && logFd.load() >= 0);
}

void SLogModule::print(const wchar_t* format, ...)
{
    if (!active())
        return;
    wchar_t message[kLineChars];
    va_list args;
    va_start(args, format);
    VFStringRoutines::Vsprintf(message, kLineChars, format, args);
    va_end(args);

    std::wstring line;
    if (showTime_) {
        plat::LocalTime t = plat::localNow();
        wchar_t stamp[32];
        VFStringRoutines::Sprintf(stamp, 32, L"[%02u:%02u:%02u]", t.hour, t.minute, t.second);
        line += stamp;
    }
    if (showModule_) {
        if (!line.empty())
            line += L' ';
        line += moduleName_.c_str();
    }
    if (showThread_) {
        if (!line.empty())
            line += L' ';
        wchar_t id[32];
        VFStringRoutines::Sprintf(id, 32, L"{%X}", static_cast<unsigned>(::syscall(SYS_gettid)));
        line += id;
    }
    if (showTime_ || showModule_ || showThread_)
        line += L": ";
    line += message;
    if (line.size() > kLineChars - 3)
        line.resize(kLineChars - 3);
    line += L"\r\n";

    if (toDebugger_)
        plat::trace(std::wstring_view(line));
    int fd = logFd.load();
    if (toFile_ && fd >= 0) {
        std::string bytes = plat::toUtf16LeBytes(line);
        ssize_t ignored = ::write(fd, bytes.data(), bytes.size());
        (void)ignored;
    }
}

void setModulePathForTesting(const std::filesystem::path& path)
{
    Registry& r = registry();
    SCriticalSectionLock hold(r.lock);
    r.entries.clear();
    r.preferencesPath.clear();
    r.modulePathOverride = path;
}

} // namespace VeltorFramework::Logger
