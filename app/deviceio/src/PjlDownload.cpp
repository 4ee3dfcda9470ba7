// The downloads both PJL transports share: PCL macros and fonts with their identifiers, and
// PostScript fonts and forms with their checksums, each file through the file-sending dialog.
#include "deviceio/PjlOperations.h"

#include "common/DeviceData.h"
#include "controls/Bin2Asc.h"
#include "controls/CAssignID.h"
#include "localization/Localize.h"
#include "plat/path.h"
#include "plat/text.h"
#include "uimanager/IUIManagerServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace {

std::mutex g_runnerLock;
PjlOperations::SendFileRunner g_runner;

// The size of a file opened for reading; false when it cannot be opened.
bool openedSize(const std::wstring& path, std::uint64_t& size)
{
    std::ifstream in(plat::toPath(path), std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    size = static_cast<std::uint64_t>(in.tellg());
    return true;
}

// The translation of a kind's English text, or the text itself.
std::wstring translated(const wchar_t* english)
{
    std::wstring t;
    if (Localize::Instance()->GetLocalizedString(english, t) && !t.empty())
        return t;
    return english;
}

// The file name after the last folder separator.
std::wstring fileNameOf(const std::wstring& path)
{
    std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// The PCL header of one file: its size and the identifier, right-aligned in five places.
std::string pclHeader(bool macros, bool series, std::uint64_t size, int id, bool zeroPad)
{
    char buf[128];
    const auto n = static_cast<unsigned long long>(size);
    if (macros)
        std::snprintf(buf, sizeof buf, "@PJL FS%sDOWNLOADMACRO SIZE=%llu\r\n\x1b&f%5dY\x1b&f0X",
                      series ? "MULTI" : "", n, id);
    else if (!series && zeroPad)
        std::snprintf(buf, sizeof buf, "@PJL FSDOWNLOADFONT SIZE=%llu\r\n\x1b*c%.5dD", n, id);
    else
        std::snprintf(buf, sizeof buf, "@PJL FS%sDOWNLOADFONT SIZE=%llu\r\n\x1b*c%5dD", series ? "MULTI" : "",
                      n, id);
    return buf;
}

} // namespace

void PjlOperations::SetSendFileRunner(SendFileRunner runner)
{
    std::lock_guard<std::mutex> l(g_runnerLock);
    g_runner = std::move(runner);
}

// The free size in bytes (kilobytes times 1024) against the bytes to send.
int PjlOperations::roomFor(std::uint64_t bytes, std::uint64_t freeKilobytes)
{
    const std::uint64_t limit = UINT64_MAX / 1024;
    const std::uint64_t free = freeKilobytes > limit ? UINT64_MAX : freeKilobytes * 1024;
    if (bytes > free) {
        ShowPjlMessage(L"Not enough memory");
        return kAddNoRoom;
    }
    return kAddSent;
}

// Asks for the files and the identifier, checks the device and sends the files; a series stops at
// the first failed send and is closed.
int PjlOperations::DownloadPcl(const DeviceData& device, bool macros)
{
    CAssignID dialog;
    IUIManagerServices::Instance()->SetModalDlgShown(1);
    int answer = dialog.DoModal();
    IUIManagerServices::Instance()->SetModalDlgShown(0);
    if (answer != CAssignID::kIdOk)
        return kAddCancelled;
    const std::vector<std::wstring>& files = dialog.GetFiles();
    const bool single = dialog.GetFileCount() == 1;
    std::uint64_t total = 0;
    std::vector<std::uint64_t> sizes(files.size(), 0);
    if (single) {
        if (!openedSize(dialog.GetPath(), total))
            return kAddFileError;
    } else {
        for (std::size_t k = 0; k < files.size(); ++k) {
            if (!openedSize(files[k], sizes[k]))
                return kAddFileError;
            total += sizes[k];
        }
    }
    // Each file takes an identifier of its own: a series that would pass the last one would store
    // several files under it, each replacing the one before.
    const long long first = dialog.GetID();
    const long long count = single ? 1 : static_cast<long long>(files.size());
    if (first < 0 || (count > 0 && first + count - 1 > kMaxPclId)) {
        ShowPjlMessage(L"The identification numbers of the files must lie between 0 and 32767.");
        return kAddRefused;
    }
    int checked = checkBeforeDownload(device, total, macros ? DownloadKind::Macro : DownloadKind::PclFont);
    if (checked != kAddSent)
        return checked;

    const std::string uel = kPjlUel;
    int id = static_cast<int>(first);
    if (single) {
        std::optional<std::string> trailer;
        if (macros)
            trailer = "\x1b&f1X" + uel;
        const std::string header = pclHeader(macros, false, total, id, transport_.zeroPadSingleFontId);
        return DownloadFileX(device, dialog.GetPath(), header, trailer, true) ? kAddSent : kAddSendFailed;
    }
    for (std::size_t k = files.size(); k-- > 0;) {
        const bool last = k == 0;
        std::uint64_t size = 0;
        if (!openedSize(files[k], size)) {
            if (k + 1 < files.size())
                endMultiJob(device);
            return kAddFileError;
        }
        const std::string header = pclHeader(macros, true, size, id++, false);
        std::optional<std::string> trailer;
        if (macros)
            trailer = "\x1b&f1X" + uel + (last ? "@PJL FLASH MULTIJOBEND\r\n" : "");
        else if (last)
            trailer = uel + "\r\n@PJL FLASH MULTIJOBEND\r\n";
        if (!DownloadFileX(device, files[k], header, trailer, last)) {
            if (k + 1 < files.size())
                endMultiJob(device);
            return kAddSendFailed;
        }
    }
    return kAddSent;
}

// Sends PostScript fonts and forms, one dialog per file; failed files may be retried.
int PjlOperations::DownloadPSFontFormToDevice(const DeviceData& device,
                                              const std::vector<std::wstring>& paths,
                                              const std::wstring& kind, std::vector<std::wstring>& fontNames,
                                              std::vector<std::wstring>& formNames, int& count)
{
    count = static_cast<int>(paths.size());
    std::uint64_t total = 0;
    for (const auto& p : paths) {
        std::error_code ec;
        std::uint64_t size = std::filesystem::file_size(plat::toPath(p), ec);
        total += ec ? 0 : size;
    }
    if (checkBeforeDownload(device, total, DownloadKind::PostScript) != kAddSent)
        return 0;

    const std::wstring all = translated(L"All"), font = translated(L"Font"), form = translated(L"Form");
    const int n = static_cast<int>(paths.size());
    bool sent = false, closed = false;
    for (int i = 0; i < n; ++i) {
        const bool last = i == n - 1;
        std::wstring file = paths[i];
        bool asFont = false;
        std::string name;
        if (kind == all || kind == font) {
            wchar_t converted[260] = {};
            Bin2Asc::Binary2Ascii(paths[i].c_str(), converted, 260);
            file = converted[0] ? converted : paths[i];
            char fontName[260] = {};
            if (ValidateFont(file, fontName, sizeof fontName)) {
                asFont = true;
                name = fontName;
            } else if (kind == font) {
                ShowPjlMessage(L"This type is wrong. It supports only \"Adobe Type1\" (ASCII type).");
                continue;
            }
        } else if (kind != form) {
            continue;
        }
        std::wstring wideName = asFont ? plat::fromCodePage(name) : fileNameOf(paths[i]);
        if (!pjl::ResourceName(wideName, name)) {
            ShowPjlMessage(L"The name \"" + wideName +
                           L"\" contains control characters and cannot be sent to the device.");
            continue;
        }
        for (;;) {
            int r = asFont ? DownloadFontToDevice(device, file, name, n, last)
                           : DownloadFormToDevice(device, file, name, n, last);
            if (r) {
                sent = true;
                closed = closed || last;
                (asFont ? fontNames : formNames).push_back(wideName);
                break;
            }
            int answer = IUIManagerServices::Instance()->ShowMessageBox(
                asFont ? L"Failed to download font. Retry?" : L"Failed to download form. Retry?",
                asFont ? 4u : transport_.formRetryStyle, nullptr);
            if (answer == IUIManagerServices::kIdYes)
                continue;
            if (answer == IUIManagerServices::kIdNo)
                break;
            if (n >= 2 && sent && !closed)
                endMultiJob(device);
            return 1;
        }
    }
    // The file that was to close the run was not sent.
    if (n >= 2 && sent && !closed)
        endMultiJob(device);
    return 1;
}

// Reads a Type 1 font's name from its "/FontName" entry; 1 when the file is such a font.
int PjlOperations::ValidateFont(const std::wstring& path, char* name, std::size_t nameLength)
{
    if (!name || nameLength == 0)
        return 0;
    std::ifstream in(plat::toPath(path), std::ios::binary);
    if (!in)
        return 0;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return 0;
    if (bytes.find("%!PS-AdobeFont") == std::string::npos || bytes.find("/FontName") == std::string::npos)
        return 0;
    const std::string text = bytes.substr(0, bytes.find('\0'));
    std::size_t at = text.find("/FontName");
    if (at == std::string::npos)
        return 0;
    at += 9;
    std::size_t def = text.find("def", at);
    if (def == std::string::npos)
        return 0;
    std::string value = text.substr(at, def - at);
    const char* blanks = " \t\r\n\f\v";
    std::size_t b = value.find_first_not_of(blanks), e = value.find_last_not_of(blanks);
    if (b == std::string::npos || value[b] != '/')
        return 0;
    value = value.substr(b + 1, e - b);
    std::size_t n = std::min(value.size(), nameLength - 1);
    std::memcpy(name, value.data(), n);
    name[n] = '\0';
    return 1;
}

// Sums a file's bytes modulo 256; false when it cannot be read to its end.
static bool checksumOf(const std::wstring& path, std::uint64_t& size, unsigned& checksum, bool& opened)
{
    std::ifstream in(plat::toPath(path), std::ios::binary | std::ios::ate);
    opened = static_cast<bool>(in);
    if (!in)
        return false;
    size = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    std::vector<char> block(4096);
    std::uint64_t done = 0;
    checksum = 0;
    while (done < size) {
        in.read(block.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(4096, size - done)));
        std::streamsize got = in.gcount();
        if (got <= 0)
            return false;
        for (std::streamsize i = 0; i < got; ++i)
            checksum = (checksum + static_cast<unsigned char>(block[i])) & 0xFF;
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

// Sends one PostScript font or form with its header and, last in a run, the closing trailer.
static int downloadPs(const DeviceData& device, const std::wstring& path, const std::string& name, int files,
                      bool last, bool form)
{
    std::uint64_t size = 0;
    unsigned checksum = 0;
    bool opened = false;
    if (!checksumOf(path, size, checksum, opened)) {
        if (opened)
            ShowPjlMessage(L"Unable to read the file");
        return 0;
    }
    const char* kind = form ? "FORM" : "FONT";
    char header[512];
    std::snprintf(header, sizeof header, "@PJL PS%sDOWNLOAD%s NAME=%s SIZE=%llu CHECKSUM=%u\r\n",
                  files < 2 ? "" : "MULTI", kind, name.c_str(), static_cast<unsigned long long>(size),
                  checksum);
    std::optional<std::string> trailer;
    if (files >= 2 && last)
        trailer = std::string(kPjlUel) + (form ? "" : "\r\n") + "@PJL FLASH MULTIJOBEND\r\n";
    return PjlOperations::DownloadFileX(device, path, header, trailer, last);
}

int PjlOperations::DownloadFontToDevice(const DeviceData& device, const std::wstring& path,
                                        const std::string& fontName, int files, bool last)
{
    return downloadPs(device, path, fontName, files, last, false);
}

int PjlOperations::DownloadFormToDevice(const DeviceData& device, const std::wstring& path,
                                        const std::string& formName, int files, bool last)
{
    return downloadPs(device, path, formName, files, last, true);
}

// Hands one file to the file-sending dialog with the modal mark set; the dialog's result.
int PjlOperations::DownloadFileX(const DeviceData& device, const std::wstring& path,
                                 const std::string& header, const std::optional<std::string>& trailer,
                                 bool last)
{
    SendFileRunner runner;
    {
        std::lock_guard<std::mutex> l(g_runnerLock);
        runner = g_runner;
    }
    if (!runner)
        return 0;
    IUIManagerServices::Instance()->SetModalDlgShown(1);
    int result = runner(device, path, header, trailer, last);
    IUIManagerServices::Instance()->SetModalDlgShown(0);
    return result;
}
