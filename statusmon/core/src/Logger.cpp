#include "statusmon/Logger.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <mutex>
#include <pthread.h>
#include <vector>

#include "plat/registry.h"
#include "plat/trace.h"

namespace {

// Where the switch lives; the maker word is fixed, whatever the OEM of the command line.
constexpr const wchar_t* kSwitchKey = L"Software\\Veltor\\PrintingAlert\\";
constexpr const wchar_t* kSwitchValue = L"BriselDebugMode";

// Formats into a zero-filled buffer of `size` wide characters; a longer text is cut.
void formatInto(wchar_t* buffer, std::size_t size, const wchar_t* format, va_list args)
{
    std::wmemset(buffer, 0, size);
    if (format)
        std::vswprintf(buffer, size, format, args);
    buffer[size - 1] = 0;
}

// Appends text to a line of `size` wide characters, cutting what does not fit.
void append(wchar_t* line, std::size_t size, const wchar_t* text)
{
    const std::size_t used = std::wcslen(line);
    if (used + 1 < size)
        std::wcsncat(line, text, size - used - 1);
}

// The value's bytes as the store's 16-bit-character peers keep them: texts in UTF-16 units with
// their terminator, every other type as it is.
std::vector<unsigned char> storedBytes(DWORD type, const std::vector<BYTE>& data)
{
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ)
        return std::vector<unsigned char>(data.begin(), data.end());
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + sizeof(wchar_t) <= data.size(); i += sizeof(wchar_t)) {
        wchar_t c;
        std::memcpy(&c, &data[i], sizeof c);
        auto unit = [&out](unsigned u) {
            out.push_back(static_cast<unsigned char>(u & 0xFF));
            out.push_back(static_cast<unsigned char>(u >> 8));
        };
        const auto cp = static_cast<unsigned>(c);
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

} // namespace

// The single logger; destroyed by the runtime's exit processing.
Logger* Logger::Instance()
{
    static Logger logger(L"*** BRISEL ***");
    return &logger;
}

// On only when the key opens, the value reads into 4 bytes and they are not all zero.
bool Logger::ReadSwitch()
{
    plat::RegKey key;
    if (key.open(HKEY_CURRENT_USER, kSwitchKey, KEY_READ) != ERROR_SUCCESS)
        return false;
    std::vector<BYTE> data;
    DWORD type = REG_NONE;
    if (plat::regQueryValue(key.handle(), kSwitchValue, &type, data) != ERROR_SUCCESS)
        return false;
    const std::vector<unsigned char> bytes = storedBytes(type, data);
    if (bytes.size() > 4)
        return false;
    for (unsigned char b : bytes)
        if (b != 0)
            return true;
    return false;
}

// Reads the switch, keeps the title and marks the start.
Logger::Logger(const wchar_t* title)
{
    m_bLoggingOff = !ReadSwitch();
    std::wmemset(m_szTitle, 0, kTitleLength);
    if (title)
        std::wcsncpy(m_szTitle, title, kTitleLength - 1);
    WriteDebugText(L"%ls --> ENTER", m_szTitle);
    m_hLogFile = nullptr;
    m_bOwnsHandle = false;
}

// Closes a log file it owns and marks the end.
Logger::~Logger()
{
    if (m_hLogFile && m_bOwnsHandle) {
        std::fclose(static_cast<FILE*>(m_hLogFile));
        m_hLogFile = nullptr;
    }
    WriteDebugText(L"%ls <-- LEAVE", m_szTitle);
}

// Time, title and thread prefix as the flags ask, then the message and a line end.
bool Logger::WriteDebugLine(const wchar_t* format, ...)
{
    if (m_bLoggingOff)
        return true;
    wchar_t line[kLineLength] = {};
    bool mark = false;
    if (m_bShowTime) {
        wchar_t timeText[256] = {};
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (localtime_r(&now, &local))
            std::wcsftime(timeText, 256, L"%H:%M:%S", &local);
        append(line, kLineLength, L"[");
        append(line, kLineLength, timeText);
        append(line, kLineLength, L"]");
        mark = true;
    }
    if (m_bShowTitle) {
        if (mark)
            append(line, kLineLength, L" ");
        append(line, kLineLength, m_szTitle);
        mark = true;
    }
    if (m_bShowThreadId) {
        wchar_t id[128] = {};
        std::swprintf(id, 128, L"{%lX}", static_cast<unsigned long>(pthread_self()));
        if (mark)
            append(line, kLineLength, L" ");
        append(line, kLineLength, id);
        mark = true;
    }
    if (mark)
        append(line, kLineLength, L": ");
    wchar_t message[kLineLength];
    va_list args;
    va_start(args, format);
    formatInto(message, kLineLength, format, args);
    va_end(args);
    append(line, kLineLength, message);
    append(line, kLineLength, L"\n");
    plat::trace(std::wstring_view(line));
    return true;
}

// The formatted message, unchanged.
bool Logger::WriteDebugText(const wchar_t* format, ...)
{
    if (m_bLoggingOff)
        return true;
    wchar_t message[kLineLength];
    va_list args;
    va_start(args, format);
    formatInto(message, kLineLength, format, args);
    va_end(args);
    plat::trace(std::wstring_view(message));
    return true;
}

namespace {

std::mutex g_captureLock;
std::function<void(const std::wstring&)> g_capture;
std::atomic<bool> g_capturing{false}; // a line costs no lock while no test captures

} // namespace

// Sets or ends the tests' capture of the user log.
void Logger::CaptureUserLogForTests(std::function<void(const std::wstring&)> sink)
{
    std::lock_guard lock(g_captureLock);
    g_capture = std::move(sink);
    g_capturing.store(static_cast<bool>(g_capture));
}

// Nothing: the status monitor opens no log file; a test's capture gets the formatted line.
void Logger::WriteUserLog(const wchar_t* format, ...)
{
    std::function<void(const std::wstring&)> capture;
    if (g_capturing.load()) {
        std::lock_guard lock(g_captureLock);
        capture = g_capture;
    }
    if (capture) {
        wchar_t message[kLineLength];
        va_list args;
        va_start(args, format);
        formatInto(message, kLineLength, format, args);
        va_end(args);
        capture(message);
    }
    if (!m_hLogFile)
        return;
}
