// Downloads of PCL macros and fonts and PostScript fonts and forms to a network device.
#include "deviceio/NetworkEmulation.h"

#include "Localize.h"
#include "UIManager.h"
#include "common/DeviceData.h"
#include "controls/Bin2Asc.h"
#include "controls/CAssignID.h"
#include "deviceio/PjlLink.h"
#include "plat/text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace {

constexpr int kMaxPclId = 32767;

std::mutex g_runnerLock;
NetworkEmulation::SendFileRunner g_runner;

// The size of a file opened for reading; false when it cannot be opened.
bool openedSize(const std::wstring& path, std::uint64_t& size)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary | std::ios::ate);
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

// A header or trailer with the PCL identifier and the size filled in.
std::string format(const char* pattern, long long a, long long b = 0)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

} // namespace

void NetworkEmulation::SetSendFileRunner(SendFileRunner runner)
{
    std::lock_guard<std::mutex> l(g_runnerLock);
    g_runner = std::move(runner);
}

// Refuses a download the device cannot take now; 1 when it may go ahead.
int NetworkEmulation::checkBeforeDownload(const DeviceData& device, std::uint64_t bytes)
{
    int status = GetPJLStatus(device);
    if (status == 0) {
        ShowPjlMessage(kNotResponding);
        return 0;
    }
    if (status == 2) {
        ShowPjlMessage(L"Printer is busy");
        return 0;
    }
    int code = InquirePSFileSys(device);
    std::uint64_t free = 0;
    if (code != 0) {
        free = GetAvailableSize(code, device);
        if (free == kAllBits) {
            ShowPjlMessage(L"Unable to write to device");
            return 0;
        }
    }
    if (bytes > free) {
        ShowPjlMessage(L"Not enough memory");
        return 0;
    }
    return 1;
}

int NetworkEmulation::DownloadPCLMacroToDevice(const DeviceData& device)
{
    return runPclDownload(device, true);
}

int NetworkEmulation::DownloadPCLFontToDevice(const DeviceData& device)
{
    return runPclDownload(device, false);
}

// Asks for the files and the identifier, checks the device and sends the files.
int NetworkEmulation::runPclDownload(const DeviceData& device, bool macros)
{
    CAssignID dialog;
    UIManager::Instance()->SetModalDlgShown(1);
    int answer = dialog.DoModal();
    UIManager::Instance()->SetModalDlgShown(0);
    if (answer != CAssignID::kIdOk)
        return 0;
    const std::vector<std::wstring>& files = dialog.GetFiles();
    const bool single = dialog.GetFileCount() == 1;
    std::uint64_t total = 0;
    if (single) {
        if (!openedSize(dialog.GetPath(), total))
            return 0;
    } else {
        for (const auto& f : files) {
            std::uint64_t size = 0;
            if (!openedSize(f, size))
                return 0;
            total += size;
        }
    }
    if (!checkBeforeDownload(device, total))
        return 0;

    const std::string uel = kPjlUel;
    int id = std::clamp(dialog.GetID(), 0, kMaxPclId);
    if (single) {
        std::string header =
            macros ? format("@PJL FSDOWNLOADMACRO SIZE=%lld\r\n\x1b&f%5lldY\x1b&f0X", (long long)total, id)
                   : format("@PJL FSDOWNLOADFONT SIZE=%lld\r\n\x1b*c%.5lldD", (long long)total, id);
        std::optional<std::string> trailer;
        if (macros)
            trailer = "\x1b&f1X" + uel;
        return DownloadFileX(device, dialog.GetPath(), header, trailer, true);
    }
    bool sent = false;
    for (std::size_t k = files.size(); k-- > 0;) {
        const bool last = k == 0;
        std::uint64_t size = 0;
        if (!openedSize(files[k], size)) {
            if (sent)
                endMultiJob(device);
            return 0;
        }
        std::string header =
            macros
                ? format("@PJL FSMULTIDOWNLOADMACRO SIZE=%lld\r\n\x1b&f%5lldY\x1b&f0X", (long long)size, id)
                : format("@PJL FSMULTIDOWNLOADFONT SIZE=%lld\r\n\x1b*c%5lldD", (long long)size, id);
        if (id < kMaxPclId)
            ++id;
        std::optional<std::string> trailer;
        if (macros)
            trailer = "\x1b&f1X" + uel + (last ? "@PJL FLASH MULTIJOBEND\r\n" : "");
        else if (last)
            trailer = uel + "\r\n@PJL FLASH MULTIJOBEND\r\n";
        if (!DownloadFileX(device, files[k], header, trailer, last)) {
            if (sent && !last)
                endMultiJob(device);
            return 0;
        }
        sent = true;
    }
    return 1;
}

// Sends PostScript fonts and forms, one dialog per file; failed files may be retried.
int NetworkEmulation::DownloadPSFontFormToDevice(const DeviceData& device,
                                                 const std::vector<std::wstring>& paths,
                                                 const std::wstring& kind,
                                                 std::vector<std::wstring>& fontNames,
                                                 std::vector<std::wstring>& formNames, int& count)
{
    count = static_cast<int>(paths.size());
    std::uint64_t total = 0;
    for (const auto& p : paths) {
        std::error_code ec;
        std::uint64_t size = std::filesystem::file_size(std::filesystem::path(p), ec);
        total += ec ? 0 : size;
    }
    if (!checkBeforeDownload(device, total))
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
            int answer = UIManager::Instance()->ShowMessageBox(
                asFont ? L"Failed to download font. Retry?" : L"Failed to download form. Retry?", 4, nullptr);
            if (answer == UIManager::kIdYes)
                continue;
            if (answer == UIManager::kIdNo)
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
int NetworkEmulation::ValidateFont(const std::wstring& path, char* name, std::size_t nameLength)
{
    if (!name || nameLength == 0)
        return 0;
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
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
    std::ifstream in(std::filesystem::path(path), std::ios::binary | std::ios::ate);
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
static int downloadPs(NetworkEmulation& self, const DeviceData& device, const std::wstring& path,
                      const std::string& name, int files, bool last, bool form)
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
    return self.DownloadFileX(device, path, header, trailer, last);
}

int NetworkEmulation::DownloadFontToDevice(const DeviceData& device, const std::wstring& path,
                                           const std::string& fontName, int files, bool last)
{
    return downloadPs(*this, device, path, fontName, files, last, false);
}

int NetworkEmulation::DownloadFormToDevice(const DeviceData& device, const std::wstring& path,
                                           const std::string& formName, int files, bool last)
{
    return downloadPs(*this, device, path, formName, files, last, true);
}

// Hands one file to the file-sending dialog with the modal mark set; the dialog's result.
int NetworkEmulation::DownloadFileX(const DeviceData& device, const std::wstring& path,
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
    UIManager::Instance()->SetModalDlgShown(1);
    int result = runner(device, path, header, trailer, last);
    UIManager::Instance()->SetModalDlgShown(0);
    return result;
}
