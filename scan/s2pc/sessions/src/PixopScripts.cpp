// The script texts and output readers of the script session.
#include "PixopScripts.h"

#include <imagecheck/ImageCheck.h>
#include <plat/cnumbers.h>
#include <plat/text.h>

#include <sys/statvfs.h>

#include <cmath>
#include <cstdarg>
#include <cwchar>

namespace pixop {

// Escapes quotes, backslashes and control characters for a single-quoted string.
std::wstring QuoteScriptText(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size() + 8);
    for (wchar_t c : text) {
        if (c == L'\'' || c == L'\\') {
            out += L'\\';
            out += c;
        } else if (c == L'\n') {
            out += L"\\n";
        } else if (c == L'\r') {
            out += L"\\r";
        } else if (c >= 0 && c < 0x20) {
            wchar_t buf[8];
            std::swprintf(buf, 8, L"\\%03d", static_cast<int>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

// Doubles the key's backslashes unless the first is already doubled.
std::wstring DoubleKeyBackslashes(const std::wstring& key)
{
    std::size_t first = key.find(L'\\');
    if (first == std::wstring::npos || (first + 1 < key.size() && key[first + 1] == L'\\'))
        return key;
    std::wstring out;
    for (wchar_t c : key) {
        out += c;
        if (c == L'\\')
            out += L'\\';
    }
    return out;
}

// The doubled key as a quoted string gives it: each doubled backslash one backslash (a lone one
// stays), and that value quoted, so a quote or a stray backslash cannot end the string.
std::wstring AppKeyText(const std::wstring& key)
{
    const std::wstring doubled = DoubleKeyBackslashes(key);
    std::wstring value;
    value.reserve(doubled.size());
    for (std::size_t i = 0; i < doubled.size(); ++i) {
        value += doubled[i];
        if (doubled[i] == L'\\' && i + 1 < doubled.size() && doubled[i + 1] == L'\\')
            ++i;
    }
    return QuoteScriptText(value);
}

// "\" to "/", a leading "\\" kept.
std::wstring ToSlashDir(const std::wstring& path)
{
    std::size_t start = path.rfind(L"\\\\", 0) == 0 ? 2 : 0;
    std::wstring out = path;
    for (std::size_t i = start; i < out.size(); ++i)
        if (out[i] == L'\\')
            out[i] = L'/';
    return out;
}

// vswprintf into a buffer that grows until the text fits, numbers in C conventions: the engine
// reads them so whatever the user's locale.
std::wstring Format(const wchar_t* format, ...)
{
    plat::CNumbers c;
    std::wstring out(256, L'\0');
    for (;;) {
        va_list args;
        va_start(args, format);
        int n = std::vswprintf(out.data(), out.size(), format, args);
        va_end(args);
        if (n >= 0 && static_cast<std::size_t>(n) < out.size()) {
            out.resize(static_cast<std::size_t>(n));
            return out;
        }
        out.resize(out.size() * 2);
    }
}

// Opens the manager, sets the key and prints the sources.
Script OpenDSMScript(const std::wstring& deviceKey)
{
    std::wstring text =
        Format(L"dsm=OpenDSM() dsm:SetAppKey('%ls') list=dsm:GetSources() for i=1,1000,1 do if "
               L"list[i] == nil then print('nil') break end fmt=string.format('%ls",
               AppKeyText(deviceKey).c_str(), L"##S2PC##Scan:");
    text += L"%d-%s', list[i][1], list[i][2]) print(fmt) end print('GetScanners:OK')";
    return {text, {L"OpenDSM", L"SetAppKey", L"GetSources", L"GetScanners"}, 0};
}

Script OpenSourceScript(unsigned long scanId)
{
    return {Format(L"src=dsm:OpenSource(%d)\n", static_cast<int>(scanId)), {L"OpenSource"}, 4529};
}

Script GetLastSourceScript()
{
    return {L"fmt=string.format('##S2PC##Scan:%s', psrc) print(fmt) print('GetLastSource:OK')\n",
            {L"GetLastSource"},
            0};
}

Script CloseSourceScript(bool startedFromScanner)
{
    return {startedFromScanner ? L"dsm:StartFromScanner(false,0) dsm:CloseSource()\n"
                               : L"dsm:CloseSource()\n",
            {L"CloseSource"},
            0};
}

Script CloseDSMScript()
{
    return {L"dsm:CloseDSM()\n", {L"CloseDSM"}, 0};
}

Script MaxAutoSizeScript()
{
    return {L"if dsm:IsPaperInADF() then f_sz=dsm:GetMaxSizeOfFeeder() print('_##paper_in_ADF##_') else "
            L"f_sz=dsm:GetMaxSizeOfFlat() end print('MaxAutoSize:OK')\n",
            {L"MaxAutoSize"},
            0};
}

Script GetMaxRectScript()
{
    return {L"fmt=string.format('%f-%f',f_sz[1],f_sz[2]) print(fmt) print('GetMaxRect:OK')\n",
            {L"GetMaxRect"},
            0};
}

// The scan options with the rectangle as left, top, right, bottom.
Script SetScanOptionScript(const std::wstring& colour, const std::wstring& resolution, float left, float top,
                           float width, float height)
{
    std::wstring text =
        Format(L"if psrc == 'Auto' then if dsm:IsPaperInADF() then psrc='ADF' else psrc = 'Flat' end end "
               L"dsm:SetColorMode('%ls') dsm:SetResolution('%ls') dsm:SetPaperSource(psrc) "
               L"dsm:SetUnit('TWUN_INCHES') "
               L"dsm:SetRectangle({%f,%f,%f,%f}) if dsm:CanStartFromScanner() then "
               L"print('##started_from_scan##') if "
               L"psrc == 'Flat' then dsm:StartFromScanner(%ls,%d) dsm:SetAutoStartingForFirstPage(true) else "
               L"dsm:StartFromScanner(%ls,%d) end else print('StartFromScanner:FAIL') end\n",
               QuoteScriptText(colour).c_str(), QuoteScriptText(resolution).c_str(),
               static_cast<double>(left), static_cast<double>(top), static_cast<double>(left) + width,
               static_cast<double>(top) + height, L"true", 300, L"false", 0);
    return {text,
            {L"IsPaperInADF", L"SetColorMode", L"SetResolution", L"SetPaperSource", L"SetUnit",
             L"SetRectangle", L"CanStartFromScanner", L"StartFromScanner"},
            0};
}

Script IsPaperInADFScript()
{
    return {
        L"if dsm:IsPaperInADF() then padf='yes' else padf = 'no' end fmt=string.format('##S2PC##Scan:%s', "
        L"padf) print(fmt) print('IsADFEmpty:OK')\n",
        {L"IsPaperInADF", L"IsADFEmpty"},
        0};
}

// The page script of a mode; the path is the raw folder and the page file, quoted.
Script DoScanScript(int mode, const std::wstring& rawDir, int pageIndex)
{
    std::wstring path = QuoteScriptText(rawDir + Format(L"S2PCRaw(page_%04d).tiff", pageIndex));
    switch (mode) {
    case -4:
        return {
            Format(L"img=dsm:GetImage() if img == nil then dsm:CloseTransfer() print('##err_mempfx##:%d ') "
                   L"else ToTIFF(img,'%ls')\n end\n",
                   4001, path.c_str()),
            {L"GetImage", L"ToTIFF"},
            4534};
    case -3:
        return {
            Format(L"img=dsm:GetImage() dsm:CloseTransfer() if img == nil then print('##err_mempfx##:%d ') "
                   L"else ToTIFF(img,'%ls')\n end\n",
                   4001, path.c_str()),
            {L"GetImage", L"CloseTransfer", L"ToTIFF"},
            4534};
    case -2:
        return {Format(L"img=dsm:Acquire() if img == nil then print('##err_mempfx##:%d ') end\n", 4001),
                {L"Acquire"},
                4534};
    default:
        return {
            Format(L"if dsm:InitTransfer(%d) then img=dsm:GetImage() if img == nil then dsm:CloseTransfer() "
                   L"print('##err_mempfx##:%d ') else ToTIFF(img,'%ls')\n end end\n",
                   mode, 4001, path.c_str()),
            {L"InitTransfer", L"GetImage", L"ToTIFF"},
            4534};
    }
}

// Walks every source line; the last one with a line end after its "-" wins.
unsigned long LastScannerId(const std::wstring& output, bool& found)
{
    static const std::wstring marker = L"##S2PC##Scan:";
    unsigned long id = 0;
    found = false;
    std::size_t pos = 0;
    while ((pos = output.find(marker, pos)) != std::wstring::npos) {
        pos += marker.size();
        std::size_t dash = output.find(L'-', pos);
        if (dash == std::wstring::npos)
            continue;
        std::wstring digits = output.substr(pos, dash - pos);
        unsigned long n = std::wcstoul(digits.c_str(), nullptr, 10);
        pos = dash + 1;
        if (output.find(L'\n', pos) != std::wstring::npos) {
            id = n;
            found = true;
        }
    }
    return id;
}

// Looks for the word after the first marker.
bool MarkerValueHolds(const std::wstring& output, const std::wstring& word, bool& found)
{
    std::size_t pos = output.find(L"##S2PC##Scan:");
    found = pos != std::wstring::npos;
    return found && output.find(word, pos + 13) != std::wstring::npos;
}

// "%f-%f" at the start, as the engine prints numbers (C conventions).
bool ReadMaxArea(const std::wstring& output, float& a, float& b)
{
    plat::CNumbers c;
    return std::swscanf(output.c_str(), L"%f-%f", &a, &b) == 2;
}

// The page's place in the area: whole area for a 0 by 0 page, right-aligned when upright,
// centred across the feeder otherwise.
void PlacePage(bool valid, float a, float b, float& width, float& height, float& left, float& top,
               bool feeder)
{
    // An area beyond any scanner (or not a number) is no answer: its thousandths would not fit.
    if (!valid || !(a > 0) || !(b > 0) || !(a < 10000) || !(b < 10000)) {
        left = top = 0;
        return;
    }
    const long w = static_cast<long>(std::floor(a * 1000.0f + 0.5f));
    const long h = static_cast<long>(std::floor(b * 1000.0f + 0.5f));
    const bool upright = h < w;
    if (width == 0 && height == 0) {
        left = top = 0;
        width = static_cast<float>(w / 1000.0);
        height = static_cast<float>(h / 1000.0);
    }
    if (upright) {
        top = feeder ? static_cast<float>((h / 1000.0 - height) / 2) : 0.0f;
        left = static_cast<float>(w / 1000.0 - width);
    } else {
        top = 0;
        left = feeder ? static_cast<float>((w / 1000.0 - width) / 2) : 0.0f;
    }
}

// The first marker of the table decides.
std::wstring ErrorMessageKey(const std::wstring& errorText)
{
    static const struct {
        const wchar_t* marker;
        const wchar_t* key;
    } table[] = {{L"##err_vf_no_document##", L""},
                 {L"##err_vf_document_jam##", L""},
                 {L"##err_vf_cover_open##", L""},
                 {L"##err_vf_locked##", L""},
                 {L"##err_vf_busy##", L""},
                 {L"##err_vf_authentication_error##", L""},
                 {L"##err_vf_no_permission##", L"PERMISSIONERR"},
                 {L"##err_vf_timeout##", L"TIMEOUTERR"},
                 {L"##err_vf_exceeded_account_quota##", L"QUOTAERR"},
                 {L"##err_vf_security_error##", L"SECURITYERR"}};
    if (errorText.empty())
        return {};
    for (const auto& row : table)
        if (errorText.find(row.marker) != std::wstring::npos)
            return row.key;
    // A page the engine could not write into the working folder is no scanner's fault.
    if (errorText.find(L"##err_write_file##") != std::wstring::npos ||
        errorText.find(L"##err_open_file##") != std::wstring::npos)
        return errorText.find(L"the disk is full") != std::wstring::npos ? L"WORKDISKFULLERR"
                                                                         : L"WORKWRITEERR";
    return L"UNKNOWNERR";
}

std::wstring WithSuffix(const std::wstring& name, int n)
{
    if (n <= 1)
        return name;
    const std::size_t dot = name.rfind(L'.');
    const std::size_t at = dot == std::wstring::npos ? name.size() : dot;
    return name.substr(0, at) + L"(" + std::to_wstring(n) + L")" + name.substr(at);
}

std::wstring ErrorFallback(const std::wstring& key)
{
    if (key == L"FOLDERACCESSERR")
        return L"Cannot save file to destination folder.Access is denied.Please check Scan to PC settings.";
    if (key == L"DISKFULLERR")
        return L"Cannot save file to destination folder. The disk is full. Please make room on it or choose "
               L"another folder in Scan to PC settings.";
    if (key == L"WRITEERR")
        return L"Cannot save file to destination folder. The file could not be written whole. Please check "
               L"Scan to PC settings.";
    if (key == L"WORKDISKFULLERR")
        return L"The scanned pages could not be written: the disk of the temporary folder %s is full. Please "
               L"make room on it.";
    if (key == L"WORKWRITEERR")
        return L"The scanned pages could not be written into the temporary folder %s.";
    return L"Scanner is on error";
}

bool FolderIsFull(const std::wstring& folder, std::uint64_t needed)
{
    struct statvfs fs {};
    const std::string path = plat::toUtf8(folder);
    // A file system that reports no blocks at all (a pseudo or network one) tells nothing of its room.
    return !path.empty() && ::statvfs(path.c_str(), &fs) == 0 && fs.f_blocks > 0 &&
           static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize < needed;
}

bool SheetReadsWhole(const std::filesystem::path& file)
{
    if (imagecheck::KindOf(file) == imagecheck::Kind::Tiff) {
        const std::vector<imagecheck::Declared> pages = imagecheck::ReadTiffDirectories(file, 100000);
        for (const imagecheck::Declared& page : pages)
            if (!page.fault.empty())
                return false;
        return !pages.empty();
    }
    const imagecheck::Declared d = imagecheck::ReadDeclared(file);
    return d.kind != imagecheck::Kind::Unknown && d.fault.empty();
}

} // namespace pixop

namespace pixop {

// "img=FromTIFF(...)" and, for grey, palette and black-and-white scans, the turn to RGB.
std::wstring LoadingSRCImageCommand(const std::wstring& source, int colorMode,
                                    std::vector<std::wstring>& steps)
{
    std::wstring command = Format(L"img=FromTIFF('%ls') if img == nil then print('##err_infile##:%d ') end",
                                  QuoteScriptText(source).c_str(), 4004);
    if (colorMode != 0) {
        command += L" " + Format(L"img=ToRGB(img) if img == nil then print('##err_mempfx##:%d ') end", 4002);
        steps.push_back(L"ToRGB");
    }
    return command;
}

// The conversion back to the scan's mode and the TIFF file.
void SaveEnhFileCommand(const std::wstring& target, int colorMode, std::wstring& command,
                        std::wstring& completion)
{
    const std::wstring path = QuoteScriptText(target);
    const wchar_t* tail = L"\n img=nil img1=nil arresult=nil collectgarbage('collect')";
    switch (colorMode) {
    case 3:
        command = Format(L"img=ToBW(img) if img == nil then print('##err_mempfx##:%d ') end "
                         L"ToTIFF(img,'%ls','CCITTFAX4')",
                         4002, path.c_str()) +
                  tail;
        completion = L"ToBW";
        break;
    case 1:
        command =
            Format(L"img=ToGray(img) if img == nil then print('##err_mempfx##:%d ') end ToTIFF(img,'%ls')",
                   4002, path.c_str()) +
            tail;
        completion = L"ToGray";
        break;
    case 2:
        command =
            Format(L"img=ToIndexed(img) if img == nil then print('##err_mempfx##:%d ') end ToTIFF(img,'%ls')",
                   4002, path.c_str()) +
            tail;
        completion = L"ToIndexed";
        break;
    default:
        command = Format(L"ToTIFF(img,'%ls')", path.c_str()) + tail;
        completion = L"ToTIFF";
        break;
    }
}

} // namespace pixop
