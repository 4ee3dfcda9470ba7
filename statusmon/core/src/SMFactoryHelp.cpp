// Help, web pages and companion programs: the help page of the current status opened in the
// default browser through a redirect page, the user guide and panel program keys, the device
// picture, the supplies site or program of the build, the USB serial number and the tray
// configurator's balloon switch.
#include <fstream>

#include "EngineText.h"
#include "SMFactory.h"
#include "UserLog.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "statusmon/FetchFolder.h"
#include "statusmon/IPv4NetworkPrinterPort.h"
#include "statusmon/IPv6NetworkPrinterPort.h"
#include "statusmon/ModuleFiles.h"
#include "statusmon/USBPrinterPort.h"
#include "statusmon/smxmlparser.h"

#include "BrowserApps.h"

using enginetext::cut;

namespace {

// The build's fixed addresses.
constexpr const wchar_t* kOssinSuppliesPage = QVR_OSSIN_SUPPLIES_URL;
constexpr const wchar_t* kCalderSuppliesPage = QVR_CALDER_SUPPLIES_URL;

// A value of at most 255 characters; none when it cannot be read.
std::optional<std::wstring> readString(const plat::RegKey& key, const wchar_t* name)
{
    const std::optional<std::wstring> value = key.getString(name);
    if (!value)
        return std::nullopt;
    return cut(*value, 255);
}

// Whether the address is a web address: http or https, as a device's document or an answer names it.
bool webAddress(const std::wstring& address)
{
    const std::wstring lower = plat::toLowerAscii(std::wstring_view(address));
    return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}

// The path as a file URL's path: slashes, no leading one, and every character that could end the
// script's string or its element (quotes, angle brackets, control characters) percent-encoded.
std::string redirectTarget(const std::wstring& address)
{
    std::wstring path = address;
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    while (!path.empty() && path.front() == L'/')
        path.erase(0, 1);
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : plat::toCodePage(path)) {
        if (c == '"' || c == '\'' || c == '<' || c == '>' || c < 0x20 || c == 0x7F) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

// The model's "Installed" key with the user guide's folder and index file.
int SMFactory::GetUserGuidePath(const std::wstring& makerWord, const std::wstring& modelName)
{
    const std::wstring path = L"SOFTWARE\\" + makerWord + L"\\" + modelName + L"\\Installed\\";
    SMLOG(L"szSMRegSubKeyPath = %ls\n", path.c_str());
    plat::RegKey key;
    const LONG rc = key.open(HKEY_LOCAL_MACHINE, path, GetRegistryAccessMask());
    if (rc != ERROR_SUCCESS) {
        SMLOG(L"Failed to get UserGuide registry path.  dwLastError = %d", static_cast<int>(rc));
        return 0;
    }
    std::lock_guard<std::mutex> l(m_userGuideLock);
    if (const auto dir = readString(key, L"UserGuideDir")) {
        m_strUserGuideDir = *dir;
        SMLOG(L"HTML User Guide path = %ls\n", dir->c_str());
    }
    if (const auto file = readString(key, L"UserGuideFile")) {
        m_strUserGuideFile = *file;
        SMLOG(L"HTML User Guide Index file = %ls", file->c_str());
    }
    return 1;
}

// The user guide's key under the engine's maker word.
void SMFactory::CheckUserGuideInstalled(const std::wstring& modelName)
{
    m_bUserGuideInstalled = GetUserGuidePath(m_szMakerKey, modelName);
}

// "<folder>/<program>.bmp".
int SMFactory::CheckPrinterImageExisted()
{
    const std::wstring path = GetModuleFolder() + L"/" + GetModuleBaseName() + L".bmp";
    if (FileExistsW(path)) {
        m_szPrinterImage = path;
        return 1;
    }
    m_szPrinterImage.clear();
    return 0;
}

// The picture's name from the device, then the picture, through the port of the network type.
int SMFactory::GetPrinterImageFile(int networkType)
{
    NetworkPrinterPort* port = networkType == 4   ? static_cast<NetworkPrinterPort*>(m_pIPv4PrinterPort.get())
                               : networkType == 6 ? static_cast<NetworkPrinterPort*>(m_pIPv6PrinterPort.get())
                                                  : nullptr;
    const wchar_t* family = networkType == 6 ? L"IPv6" : L"IPv4";
    m_szPrinterImage.clear();
    if (networkType != 4 && networkType != 6) {
        SMLOG(L"Failed to get network type");
        return 0;
    }
    if (!port || !port->GetPrinterImageNameFromDevice()) {
        SMLOG(L"Failed to m_p%lsPrinterPort->GetPrinterImageNameFromDevice()", family);
        return 0;
    }
    if (!port->GetPrinterImageFile(port->GetReceivedPrinterImageName())) {
        SMLOG(L"Failed to m_p%lsPrinterPort->GetPrinterImageFile()", family);
        return 0;
    }
    const std::wstring& path = port->GetPrinterImagePath();
    if (path.empty() || path.size() > kPathLength)
        return 0;
    m_szPrinterImage = path;
    return 1;
}

// Help-file mode when the chosen model folder has a "help" folder; else redirect mode.
void SMFactory::FindHelpRedirect()
{
    const std::wstring* folder = nullptr;
    if (m_bUniversalDriver != 1)
        folder = &m_szModelDir;
    else if (m_bUserGuideInstalled == 1)
        folder = &m_szGlintpadModelDir;
    std::error_code ec;
    if (folder && !folder->empty() && std::filesystem::is_directory(WidePath(*folder + L"/help"), ec)) {
        m_bHelpRedirect = 0;
        return;
    }
    m_bHelpRedirect = 1;
    const std::filesystem::path own = FetchFolder();
    m_strRedirectPage = own.empty() ? std::wstring() : plat::fromUtf8((own / "redirect.htm").string());
}

// The help folder of the nation in help-file mode, else the user guide folder.
int SMFactory::GetHelpFilePath()
{
    if (m_bHelpRedirect == 1) {
        const std::wstring guideDir = GetUserGuideDir();
        if (!guideDir.empty() && FileExistsW(guideDir)) {
            if (m_bIsOEM == 1 && !enginetext::sameWord(m_strOEMName, "VELTOR") &&
                !enginetext::sameWord(m_strOEMName, "CALDER"))
                return CheckPDFInstalled();
            m_bHelpFileFound = 1;
            return 1;
        }
    } else if (!m_szGlintpadModelDir.empty() &&
               FileExistsW(m_szGlintpadModelDir + L"/Help/help_" + m_szNation)) {
        m_bHelpFileFound = 1;
        return 1;
    }
    m_bHelpFileFound = 0;
    return 0;
}

// The first help page of the status that exists in the user guide, else the first default page of
// its class that does; in help-file mode the first page of the status in the nation's help folder.
const std::wstring& SMFactory::GetHelpURL()
{
    m_szHelpURL.clear();
    const std::wstring status = GetStatusText();
    if (m_bHelpRedirect == 1) {
        const std::wstring g = GetUserGuideDir();
        const std::wstring prefix = !g.empty() && g.size() < kPathLength ? g + L"/" : std::wstring();
        for (int i = 0; i < 5; ++i) {
            const std::optional<std::wstring> page = m_parser.GetHelpPage(status, i);
            if (!page || page->empty())
                continue;
            const std::wstring candidate = prefix + *page;
            if (FileExistsW(RemoveAnchor(candidate))) {
                m_szHelpURL = cut(candidate, kPathLength - 1);
                SMLOG(L"Returned URL => %ls", m_szHelpURL.c_str());
                return m_szHelpURL;
            }
        }
        for (const std::wstring& page : m_parser.GetDefaultHelpPages(m_byStatusClass)) {
            m_szHelpURL = cut(prefix + page, kPathLength - 1);
            if (FileExistsW(RemoveAnchor(m_szHelpURL))) {
                SMLOG(L"Returned DefaultURL => %ls", m_szHelpURL.c_str());
                return m_szHelpURL;
            }
        }
    } else {
        for (int i = 0; i < 5; ++i) {
            const std::optional<std::wstring> page = m_parser.GetHelpPage(status, i);
            if (page && !page->empty()) {
                m_szHelpURL =
                    cut(m_szGlintpadModelDir + L"/Help/help_" + m_szNation + L"/" + *page, kPathLength - 1);
                break;
            }
        }
    }
    SMLOG(L"GetHelpURL() return => %ls", m_szHelpURL.c_str());
    return m_szHelpURL;
}

// The help of the current status in either mode.
void SMFactory::CheckTroubleshootingSupport()
{
    if (m_bHelpRedirect == 1) {
        SMLOG(L"Support html");
        OpenInBrowser();
    } else {
        SMLOG(L"Support tsg");
        ShowHelpInHtmlHelp();
    }
}

// The help page, when it names an existing file, through the redirect page in the browser.
int SMFactory::OpenInBrowser()
{
    const std::wstring url = GetHelpURL();
    if (url.empty() || url.size() > kPathLength - 1 || !FileExistsW(RemoveAnchor(url)))
        return 0;
    std::wstring browser;
    GetDefaultBrowser(browser);
    if (!WriteRedirectPage(url))
        return 0;
    return StartProgram(browser, {m_strRedirectPage}) ? 1 : 0;
}

// The help-file mode's page, opened the same way as the user guide's.
int SMFactory::ShowHelpInHtmlHelp()
{
    const std::wstring url = GetHelpURL();
    if (url.empty() || !FileExistsW(RemoveAnchor(url)))
        return 0;
    if (m_strRedirectPage.empty()) {
        const std::filesystem::path own = FetchFolder();
        if (own.empty())
            return 0;
        m_strRedirectPage = plat::fromUtf8((own / "redirect.htm").string());
    }
    std::wstring browser;
    GetDefaultBrowser(browser);
    if (!WriteRedirectPage(url))
        return 0;
    return StartProgram(browser, {m_strRedirectPage}) ? 1 : 0;
}

// The program of the default handler of web addresses.
void SMFactory::GetDefaultBrowser(std::wstring& path)
{
    const std::wstring browser = DefaultApplicationFor(L"x-scheme-handler/http");
    if (browser.empty())
        return;
    path = browser;
    SMLOG(L"IE is %ls", path.c_str());
}

// Two lines: the mark of a page from the internet, and the script that moves to the page.
int SMFactory::WriteRedirectPage(const std::wstring& address)
{
    if (m_strRedirectPage.empty())
        return 0;
    std::ofstream out(WidePath(m_strRedirectPage), std::ios::binary | std::ios::trunc);
    out << "<!-- saved from url=(0014)about:internet -->\n"
        << "<script>this.location=\"file:///" << redirectTarget(address) << "\";</script>";
    return out.good() ? 1 : 0;
}

// The supplies site of the build in the browser, or OSSIN's ordering program.
void SMFactory::ShowTonerOrderWebSite(const std::wstring& modelName, const std::wstring& portName)
{
    SMLOG(L"IN SMFactory::ShowTonerOrderWebSite()");
    std::wstring browser;
    GetDefaultBrowser(browser);
    std::wstring address;
    if (m_strOEMName.empty() || enginetext::sameWord(m_strOEMName, "VELTOR")) {
        address = m_parser.GetTonerOrderAddress();
    } else if (enginetext::sameWord(m_strOEMName, "TARKIN")) {
        address = m_parser.GetTonerOrderAddress();
        const std::size_t at = address.find(L"[LANGUAGE]");
        if (at != std::wstring::npos)
            address.replace(at, 10, GetLanguageName(m_szNation));
    } else if (enginetext::sameWord(m_strOEMName, "OSSIN")) {
        if (GetTonerOrderPath(L"OSSIN", modelName) && FileExistsW(m_strTonerOrderPath)) {
            StartProgram(m_strTonerOrderPath, {L"/m:" + modelName, L"/p:" + portName});
            return;
        }
        address = kOssinSuppliesPage;
    } else if (enginetext::sameWord(m_strOEMName, "CALDER")) {
        address = kCalderSuppliesPage;
    } else {
        SMLOG(L"Failed to get toner order site URL.");
        return;
    }
    SMLOG(L"WebSite URL is %ls", address.c_str());
    if (!webAddress(address)) {
        SMLOG(L"Not a web address, not opened: [%ls]", address.c_str());
        return;
    }
    if (!StartProgram(browser, {address}))
        SMLOG(L"Not Found IExplore.exe, Path = [%ls %ls]", browser.c_str(), address.c_str());
}

// The ordering program's "QORDER" key.
int SMFactory::GetTonerOrderPath(const std::wstring& makerWord, const std::wstring& modelName)
{
    const std::wstring path = L"SOFTWARE\\" + makerWord + L"\\" + modelName + L"\\QORDER";
    SMLOG(L"szSMRegSubKeyPath = %ls\n", path.c_str());
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, path, GetRegistryAccessMask()) != ERROR_SUCCESS)
        return 0;
    if (const auto value = readString(key, L"Path"))
        m_strTonerOrderPath = *value;
    return 1;
}

// There are no browser zones here: nothing is mapped, and the zone is not reported Low.
void SMFactory::AddSetupSiteToTrustedZone(int& trustedZoneLow)
{
    trustedZoneLow = 0;
}

// A web address in the default browser.
void SMFactory::ShowWebTroubleshooting(const std::wstring& address)
{
    if (!webAddress(address)) {
        SMLOG(L"Not a web address, not opened: [%ls]", address.c_str());
        return;
    }
    std::wstring browser;
    GetDefaultBrowser(browser);
    if (!StartProgram(browser, {address}))
        SMLOG(L"Failed to CoCreateInstance in ShowWebTroubleshooting()");
}

// The USB device's serial number; "NOTSPPRT" means it has none to give.
int SMFactory::GetSerialNumber(std::wstring& serial)
{
    if (!m_pUSBPrinterPort) {
        SMLOG(L"USBPrinterPort is NULL in SMFactory::GetSerialNumber().");
        return 0;
    }
    std::wstring answer;
    if (!m_pUSBPrinterPort->GetSerialNumberAsExtention(answer) || answer == L"NOTSPPRT") {
        SMLOG(L"Serial number is NOTSPPRT in SMFactory::GetSerialNumber().");
        serial.clear();
        return 0;
    }
    serial = answer;
    SMLOG(L"Succeed to get serial number in SMFactory::GetSerialNumber(). -> %ls", serial.c_str());
    return 1;
}

// The panel program's key of the model.
int SMFactory::IsInsatlledGlintpad(const std::wstring& modelName)
{
    if (modelName.empty()) {
        SMLOG(L"Failed to get model name in SMFactory::IsInsatlledGlintpad()");
        return 0;
    }
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vistrel\\" + m_szMakerKey + L"\\" + modelName,
                 GetRegistryAccessMask()) == ERROR_SUCCESS) {
        SMLOG(L"Installed Glintpad in SMFactory::IsInsatlledGlintpad()");
        return 1;
    }
    SMLOG(L"There is no registry key in SMFactory::IsInsatlledGlintpad()");
    return 0;
}

// The tray configurator told to hide or show its balloons, and the choice recorded.
void SMFactory::BlockBalloonOnWex(int block)
{
    SMLOG(L"Entered void SMFactory::BlockBalloonOnWex(BOOL bBlock). block mode = %d", block);
    const std::wstring folder = getQVRProgramFileDir(m_bIsOEM, m_strOEMName);
    const std::wstring program = folder + L"/Pennant.exe";
    if (folder.empty() || !FileExistsW(program)) {
        SMLOG(L"Wex is not installed on BlockBalloonOnWex(BOOL bBlock).");
        return;
    }
    StartProgram(program, {block == 1 ? L"/hide_alert" : L"/show_alert"});
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, L"SOFTWARE\\" + m_strOEMName + L"\\PrintingAlert") == ERROR_SUCCESS)
        key.setDword(L"BalloonShow", static_cast<DWORD>(block));
}

// Whether a program handles PDF documents.
int SMFactory::CheckPDFInstalled()
{
    const bool found = !DefaultApplicationFor(L"application/pdf").empty();
    SMLOG(L"Check PDF installation GetLastError = %d", found ? 0 : 1155);
    return found ? 1 : 0;
}

// Cut at the last "#" after the first character.
std::wstring SMFactory::RemoveAnchor(const std::wstring& text)
{
    for (std::size_t i = text.size(); i > 1; --i)
        if (text[i - 1] == L'#')
            return text.substr(0, i - 1);
    return text;
}

// The program started with its arguments, not waited for.
bool SMFactory::StartProgram(const std::wstring& program, const std::vector<std::wstring>& arguments)
{
    if (program.empty())
        return false;
    std::vector<std::string> args;
    for (const std::wstring& a : arguments)
        args.push_back(plat::toUtf8(a));
    plat::Process process;
    return process.start(WidePath(program), args);
}
