#include "statusmon/smxmlparser.h"

#include <filesystem>

#include "EngineText.h"
#include "UserLog.h"
#include "plat/folders.h"
#include "plat/text.h"
#include "statusmon/ModuleFiles.h"

// The file parsed with the suite's safe options, blanks between elements dropped.
plat::xml::ParseResult CreateXmlDocument(const std::wstring& path)
{
    return plat::xml::parseDocumentFile(WidePath(path));
}

// One line: the message, a blank, the parse error's reason.
void ReportXmlParseError(const plat::xml::ParseResult& result, const wchar_t* message)
{
    const std::wstring reason = plat::fromUtf8(result.firstError());
    SMLOG(L"%ls %ls", message, reason.c_str());
}

// Digits 0-9, A-F and a-f read as one number.
int atoxi(const std::wstring& text)
{
    if (text.empty())
        return -1;
    int value = 0;
    for (wchar_t c : text) {
        int digit = 0;
        if (c >= L'0' && c <= L'9')
            digit = c - L'0';
        else if (c >= L'A' && c <= L'F')
            digit = c - L'A' + 10;
        else if (c >= L'a' && c <= L'f')
            digit = c - L'a' + 10;
        else {
            SMLOG(L"atoxi - Data format error\n");
            return -1;
        }
        if (value > 0x7FFFFFF)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Moves on to each "[", takes its two digits as one byte and needs the "]" after them.
bool ParseHexBytes(const std::wstring& text, std::uint8_t (&bytes)[8])
{
    if (text.empty())
        return false;
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < text.size() && written < 8) {
        if (text[i] != L'[') {
            ++i;
            continue;
        }
        if (i + 2 >= text.size())
            break;
        const int value = atoxi(text.substr(i + 1, 2));
        bytes[written++] = value < 0 ? 0xFF : static_cast<std::uint8_t>(value);
        if (i + 3 >= text.size() || text[i + 3] != L']')
            break;
        i += 4;
    }
    return true;
}

// The maker's, TARKIN's and OSSIN's folders under the programs folder; this build's own (CALDER)
// is the program's folder.
std::wstring getQVRProgramFileDir(int oemFlag, const std::wstring& oemName)
{
    const std::wstring programFiles = plat::fromUtf8(plat::programFilesDir().string());
    std::wstring path;
    if (oemFlag == 0 || oemName.empty() || enginetext::sameWord(oemName, "VELTOR"))
        path = programFiles + L"/Veltor/Wexley";
    else if (enginetext::sameWord(oemName, "TARKIN"))
        path = programFiles + L"/tarkin/Wexley";
    else if (enginetext::sameWord(oemName, "OSSIN"))
        path = programFiles + L"/Ossin/Ossin Wexley";
    else if (enginetext::sameWord(oemName, "CALDER"))
        path = plat::fromUtf8(plat::programDir().string());
    SMLOG(L"getQVRProgramFileDir appDataPath = %ls", path.c_str());
    return path;
}

// Anything of that name, followed through links.
bool FileExistsW(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(WidePath(path), ec);
}
