// The command line's segments into the launch globals.
#include "brisel/CommandParams.h"

#include <array>
#include <vector>

#include "statusmon/Logger.h"

std::wstring g_strPrinterName;
std::wstring g_strPortName;
std::wstring g_strModelName;
std::wstring g_strLang;
std::wstring g_strByUser;
std::wstring g_strServerName;
std::wstring g_strWebTS;
std::wstring g_strOEMName;
std::wstring g_strNoLiveUpdate;

namespace {

std::wstring g_processCommandLine;

// One key of the command line: its text, whether it takes a quoted value, whether that is upper-cased.
struct Key {
    const wchar_t* text;
    bool hasValue;
    bool upper;
};

constexpr std::array<Key, 9> kKeys{{{L"PrinterName:", true, false},
                                    {L"PortName:", true, true},
                                    {L"ModelName:", true, false},
                                    {L"Lang:", true, true},
                                    {L"ByUser", false, false},
                                    {L"ServerName:", true, false},
                                    {L"WEBTS", false, false},
                                    {L"OEMNAME:", true, true},
                                    {L"NoLiveUpdate", false, false}}};

// The maximal runs of characters other than "/".
std::vector<std::wstring> Segments(const std::wstring& line)
{
    std::vector<std::wstring> out;
    std::wstring run;
    for (const wchar_t c : line) {
        if (c == L'/') {
            if (!run.empty())
                out.push_back(run);
            run.clear();
        } else {
            run += c;
        }
    }
    if (!run.empty())
        out.push_back(run);
    return out;
}

// The value of a segment that begins with the key: from the first character not in the key's
// text, without its first character and its last one (two when the last is a blank).
std::wstring ValueOf(const std::wstring& segment, const std::wstring& key, bool upper)
{
    const std::size_t start = segment.find_first_not_of(key);
    std::wstring value = start == std::wstring::npos ? std::wstring() : segment.substr(start);
    if (!value.empty())
        value.erase(0, 1);
    const std::size_t drop = !value.empty() && value.back() == L' ' ? 2 : 1;
    if (value.size() >= drop)
        value.resize(value.size() - drop);
    if (upper)
        for (wchar_t& c : value)
            if (c >= L'a' && c <= L'z')
                c = static_cast<wchar_t>(c - L'a' + L'A');
    return value;
}

} // namespace

// Keeps the process's command line for the parser.
void SetProcessCommandLine(const std::wstring& commandLine)
{
    g_processCommandLine = commandLine;
}

// The process's command line as the program was started.
const std::wstring& GetProcessCommandLine()
{
    return g_processCommandLine;
}

// Empties the launch globals.
void ClearCommandParams()
{
    for (std::wstring* g : {&g_strPrinterName, &g_strPortName, &g_strModelName, &g_strLang, &g_strByUser,
                            &g_strServerName, &g_strWebTS, &g_strOEMName, &g_strNoLiveUpdate})
        g->clear();
}

// Reads every key from the process's command line; the last of a key given twice counts.
int ParseCommandParams(const std::wstring& lpstrCmdLine)
{
    Logger* log = Logger::Instance();
    log->WriteUserLog(L"ParseCommandParams() lpstrCmdLine  : %ls", lpstrCmdLine.c_str());
    log->WriteUserLog(L"Command line parameter : %ls", g_processCommandLine.c_str());
    std::array<std::wstring, kKeys.size()> values;
    for (const std::wstring& segment : Segments(g_processCommandLine)) {
        for (std::size_t k = 0; k < kKeys.size(); ++k) {
            const std::wstring key = kKeys[k].text;
            if (segment.compare(0, key.size(), key) != 0)
                continue;
            values[k] = kKeys[k].hasValue ? ValueOf(segment, key, kKeys[k].upper) : key;
        }
    }
    if (values[0].empty() || values[1].empty() || values[2].empty() || values[3].empty()) {
        log->WriteUserLog(L"Input parameters error.");
        return 0;
    }
    log->WriteUserLog(L"Input parameters are valid.");
    std::wstring* globals[] = {&g_strPrinterName, &g_strPortName, &g_strModelName,
                               &g_strLang,        &g_strByUser,   &g_strServerName,
                               &g_strWebTS,       &g_strOEMName,  &g_strNoLiveUpdate};
    const wchar_t* formats[] = {L"g_strPrinterName=%ls", L"g_strPortName=%ls", L"g_strModelName=%ls",
                                L"g_strLang=%ls",        L"g_strByUser=%ls",   L"g_strServerName=%ls",
                                L"g_strWebTS=%ls",       L"g_strOEMName=%ls",  L"g_strNoLiveUpdate=%ls"};
    for (std::size_t k = 0; k < kKeys.size(); ++k) {
        *globals[k] = values[k];
        log->WriteUserLog(formats[k], values[k].c_str());
    }
    return 1;
}
