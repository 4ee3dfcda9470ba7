// The PC-fax launcher's command line.
#include "CCommandLineInfoParser.h"

#include <plat/text.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr std::wstring_view kSwitchPrefixes = L"/-";
constexpr std::wstring_view kSeparators = L":=";

std::wstring_view dropLeadingBlanks(std::wstring_view text)
{
    const std::size_t first = text.find_first_not_of(L' ');
    return first == std::wstring_view::npos ? std::wstring_view() : text.substr(first);
}

// The decimal number a text starts with (0 when none), when it lies in the range.
std::optional<int> smallNumber(const std::wstring& text, int low, int high)
{
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == L'-';
    if (negative || (!text.empty() && text[0] == L'+'))
        ++i;
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        if ((value = value * 10 + (text[i] - L'0')) > high + 1LL)
            return std::nullopt;
    if (negative)
        value = -value;
    if (value < low || value > high)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

std::vector<std::wstring> CCommandLineInfoParser::Tokenize(std::wstring_view commandLine)
{
    std::vector<std::wstring> tokens;
    std::wstring_view rest = dropLeadingBlanks(commandLine);
    for (std::size_t b = rest.find(L' '); b != std::wstring_view::npos; b = rest.find(L' ')) {
        const std::size_t q1 = rest.find(L'"');
        const std::size_t q2 = q1 == std::wstring_view::npos ? q1 : rest.find(L'"', q1 + 1);
        std::size_t skip = 1;
        if (q2 != std::wstring_view::npos && b > q1) {
            b = rest.find(L' ', q2);
            if (b == std::wstring_view::npos) {
                b = q2 + 1;
                skip = 0;
            }
        }
        tokens.emplace_back(rest.substr(0, b));
        // What follows a closing quote with no blank after it starts the next token.
        rest = dropLeadingBlanks(rest.substr(std::min(rest.size(), b + skip)));
    }
    if (!rest.empty())
        tokens.emplace_back(rest);
    return tokens;
}

void CCommandLineInfoParser::Parse(std::wstring_view commandLine)
{
    commandLine_ = commandLine;
    readTokens(Tokenize(commandLine));
}

void CCommandLineInfoParser::ParseArguments(const std::vector<std::wstring>& arguments)
{
    commandLine_.clear();
    for (const std::wstring& a : arguments)
        commandLine_ += (commandLine_.empty() ? L"" : L" ") + a;
    readTokens(arguments);
}

void CCommandLineInfoParser::readTokens(const std::vector<std::wstring>& tokens)
{
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::wstring& token = tokens[i];
        const bool isSwitch = !token.empty() && kSwitchPrefixes.find(token[0]) != std::wstring_view::npos;
        OnToken(token, isSwitch ? token.substr(1) : token, isSwitch, i + 1 == tokens.size());
    }
}

void CCommandLineInfoParser::OnToken(const std::wstring& token, const std::wstring& text, bool isSwitch, bool)
{
    (void)token;
    const std::size_t separator = text.find_first_of(kSeparators);
    if (isSwitch && text.size() >= 2 && separator != std::wstring::npos)
        OnKeyValue(text.substr(0, separator), text.substr(separator + 1));
    else
        OnKeyValue(text, std::wstring());
}

void CCommandLineInfoParser::setProgramPath(const std::wstring& path)
{
    programPath_ = path;
    const std::size_t slash = path.find_last_of(L"/\\");
    programHasFolder_ = slash != std::wstring::npos;
    const std::wstring name = programHasFolder_ ? path.substr(slash + 1) : path;
    const std::wstring lower = plat::toLowerAscii(std::wstring_view(name));
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, L".exe") == 0) {
        programFileName_ = name;
        const std::size_t dot = name.find_last_of(L'.');
        programBaseName_ = name.substr(0, dot);
        if (dot + 1 < name.size())
            programExtension_ = name.substr(dot + 1);
    }
    if (programHasFolder_)
        programFolder_ = path.substr(0, slash);
}

bool CCommandLineInfoParser::OnKeyValue(const std::wstring& key, const std::wstring& value)
{
    const std::wstring k = plat::toLowerAscii(std::wstring_view(key));
    if (k == L"app_it") {
        if (auto n = smallNumber(value, 0, 2))
            appIt_ = *n;
    } else if (k == L"app_ipcm") {
        if (auto n = smallNumber(value, 0, 4))
            appIpcm_ = *n;
    } else if (k == L"app_ipn") {
        setProgramPath(value);
    } else if (k == L"app_wd") {
        workingDir_ = value;
    } else if (k == L"config") {
        config_ = value;
    } else if (k == L"c_wn") {
        windowName_ = value;
    } else if (k == L"s") {
        silent_ = true;
    } else if (k == L"app_pn") {
        printerName_ = value;
    } else if (k == L"oem") {
        oem_ = value;
    } else if (k == L"oem_mn") {
        oemMn_ = value;
    } else if (k == L"oem_mc") {
        oemMc_ = value;
    } else if (k == L"oem_ac") {
        oemAc_ = value;
    } else if (k == L"oem_aims") {
        const std::wstring v = plat::toLowerAscii(std::wstring_view(value));
        oemAims_ = v == L"yes" || v == L"true";
        oemAimsText_ = oemAims_ ? L"yes" : L"no";
    } else if (k == L"app_lp") {
        appLp_ = value;
    } else {
        std::fputs("Other key value parameter\n", stdout);
        std::fflush(stdout);
        return false;
    }
    return true;
}
