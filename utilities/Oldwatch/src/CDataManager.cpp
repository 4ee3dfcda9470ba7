// The manager data: OPTS.DAT and the paths, names, tables and lists made from it.
#include "CDataManager.h"

#include <cwchar>
#include <filesystem>
#include <system_error>

#include "Oldwatch.h"
#include "common/IniFile.h"
#include "plat/folders.h"
#include "plat/text.h"

namespace oldwatch {

CDataManager gDataMgr;

namespace {

// A path of the file system from our wide text.
std::filesystem::path fsPath(const std::wstring& path)
{
    return plat::toUtf8(path);
}

bool exists(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(fsPath(path), ec);
}

// Whether a folder holds any entry (the help pattern "*.*" matches one).
bool holdsAny(const std::wstring& folder)
{
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(fsPath(folder), ec))
        return false;
    return std::filesystem::directory_iterator(fsPath(folder), ec) != std::filesystem::directory_iterator();
}

// The lines of a whole section as a read into a buffer of 2000 characters gives them: each line as
// "key=value" and its terminator, those that do not fit left out.
IniFile::KeyValues sectionLines(const IniFile& file, const wchar_t* section)
{
    IniFile::KeyValues lines = file.GetSectionLines(section);
    std::size_t used = 1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        used += lines[i].first.size() + 1 + lines[i].second.size() + 1;
        if (used > 2000) {
            lines.resize(i);
            break;
        }
    }
    return lines;
}

std::wstring tempFolderFile(const std::wstring& name)
{
    return plat::fromUtf8((plat::tempDir() / plat::toUtf8(name)).string());
}

} // namespace

CDataManager::CDataManager() = default;

CDataManager::~CDataManager() = default;

std::wstring CDataManager::BasePath(const std::wstring& relative) const
{
    if (m_baseFolder.empty())
        return {};
    return m_baseFolder + L"/" + relative;
}

// The value cut just before the character that precedes its first "SMOption"; a value without one
// names a file, whose folder it is.
void CDataManager::SetCustomDirectory(const std::wstring& regKey, const std::wstring& name)
{
    const std::optional<std::wstring> value =
        ReadRegString(HKEY_LOCAL_MACHINE, regKey + L"\\" + name, L"SMOptionPath", 512);
    if (!value)
        return;
    const std::size_t at = value->find(L"SMOption");
    if (at != std::wstring::npos) {
        m_baseFolder = Cut(value->substr(0, at == 0 ? 0 : at - 1), 255);
        return;
    }
    const std::size_t separator = value->find_last_of(L"/\\");
    m_baseFolder = Cut(separator == std::wstring::npos ? std::wstring() : value->substr(0, separator), 255);
}

// Everything of the last load goes first, so a second load adds nothing twice.
int CDataManager::Initialize()
{
    if (m_fatalError)
        return 0;
    m_panelTable.Cleanup();
    m_managerTable.Cleanup();
    m_optionValue.reset();
    for (auto& list : m_networkPort_value)
        list.clear();
    m_tonerLow.clear();
    m_cartError.clear();
    m_bars.clear();
    LoadDataFile();
    m_glintpadName = L"Glintpad_" + m_values.LangKey;
    m_optionName = L"Option_" + m_values.LangKey;
    m_serviceName = L"Service_" + m_values.LangKey;
    m_panelMgrName = m_values.CompanyName + L" PanelMgr";
    if (!m_panelFilePath.empty() && !m_panelTable.Initialize(m_panelFilePath))
        ReportMissing("string table", m_panelFilePath);
    const std::wstring managerFile = ManagerLanguageFile();
    if (!m_managerTable.Initialize(managerFile))
        ReportMissing("string table", managerFile);
    ParseTonerStatus();
    ParseCartErrorStatus();
    m_optionValue = std::make_unique<COptionValue>(m_modelRegPath, m_productKey);
    m_panelType = m_optionValue->GetPanelType();
    const IniFile file(m_dataFilePath);
    ReadBars(file);
    return 1;
}

// The keys in the file's order, then the language, the panel file, the help and the job monitor.
int CDataManager::LoadDataFile()
{
    m_dataFilePath = BasePath(L"OPTS.DAT");
    const IniFile file(m_dataFilePath);
    if (!m_dataFilePath.empty() && !file.IsLoaded())
        ReportMissing("option file", m_dataFilePath);
    OptsValues& v = m_values;
    v.ModelName = ProfileString(file, L"Model", L"ModelName", 255);
    v.MDL = ProfileString(file, L"Model", L"MDL", 255);
    v.CompanyName = ProfileString(file, L"Model", L"CompanyName", 255);
    v.RegKey = ProfileString(file, L"Model", L"RegKey ", 512);
    m_modelRegPath = v.RegKey + L"\\" + v.CompanyName + L"\\" + v.ModelName;
    m_ossin = v.CompanyName == L"Ossin";
    v.SmMode = ProfileIntOr(file, L"Model", L"SmMode", 0);
    v.TarkinCustomMode = ProfileIntOr(file, L"Model", L"TarkinCustomMode", 0);
    v.IsHosaTarkin = ProfileIntOr(file, L"Model", L"IsHosaTarkin", 0);
    v.ManagerJobDetectMode = ProfileIntOr(file, L"Model", L"ManagerJobDetectMode", 0);
    v.LangKey = ProfileString(file, L"Language", L"LangKey", 255);
    v.DefaultLang = ProfileString(file, L"Language", L"DefaultLang", 255);
    v.LangRegKey = ProfileString(file, L"Language", L"LangRegKey", 255);
    v.LangRegValue = ProfileString(file, L"Language", L"LangRegValue", 255);
    m_szLangRegKey = v.LangRegKey + L"\\" + v.LangKey;
    m_szLangRegValue = v.LangRegValue;
    v.Polling_DefInterval = ProfileInt(file, L"IO", L"Polling_DefInterval", 0);
    v.IsUSBIOByDeviceMon = ProfileInt(file, L"IO", L"IsUSBIOByDeviceMon", 0);
    v.SizeOfBuffer = ProfileInt(file, L"IO", L"SizeOfBuffer", 0);
    if (v.SizeOfBuffer == 0)
        v.SizeOfBuffer = 75;
    if (v.IsUSBIOByDeviceMon != 0) {
        v.DevMonFileName = ProfileString(file, L"DevMon", L"FileName", 255);
        v.VID = static_cast<unsigned>(
            std::wcstoul(ProfileString(file, L"DevMon", L"VID", 255).c_str(), nullptr, 16));
        v.PID = static_cast<unsigned>(
            std::wcstoul(ProfileString(file, L"DevMon", L"PID", 255).c_str(), nullptr, 16));
    }
    v.IsJobMonitior = ProfileInt(file, L"OPTION", L"IsJobMonitior", 0);
    v.IsRCP = ProfileInt(file, L"OPTION", L"IsRCP", 0);
    v.IsNetworkSupported = ProfileIntOr(file, L"OPTION", L"IsNetworkSupported", 1);
    v.IsTroubleShooting = ProfileIntOr(file, L"OPTION", L"IsTroubleShooting", 1);
    v.IsForceToCheckJobID = ProfileIntOr(file, L"OPTION", L"IsForceToCheckJobID", 0);
    v.IsUSBPrintingBit = ProfileIntOr(file, L"OPTION", L"IsUSBPrintingBit", 0);
    v.IsNetworkDeviceID = ProfileIntOr(file, L"OPTION", L"IsNetworkDeviceID", 1);
    v.IsJobAccount = ProfileIntOr(file, L"OPTION", L"IsJobAccount", 0);
    v.IsDravonMode = ProfileIntOr(file, L"OPTION", L"IsDravonMode", 0);
    v.IsXML = ProfileIntOr(file, L"XML", L"IsXML", 0);
    v.DefaultFile = ProfileString(file, L"XML", L"DefaultFile", 255);
    v.ReceivedFile = ProfileString(file, L"XML", L"ReceivedFile", 255);
    if (!v.DefaultFile.empty())
        v.ReceivedFile = tempFolderFile(v.ReceivedFile);
    v.URL = ProfileString(file, L"XML", L"URL", 255);
    if (v.URL.empty())
        v.URL = L"/Glintpad/sm.xml";
    v.DefaultHTML = ProfileString(file, L"XML", L"DefaultHTML", 255);
    if (v.DefaultHTML.empty())
        v.DefaultHTML = L"main.html";
    v.XMLOrderURL = ProfileString(file, L"XML", L"XMLOrderURL", 1024);
    v.UserGuideIndex = ProfileString(file, L"XML", L"UserGuideIndex ", 255);
    v.IsBlackOnlyMode = ProfileIntOr(file, L"OPTION", L"IsBlackOnlyMode", 0);
    v.TSGType = ProfileString(file, L"OPTION", L"TSGType", 255);
    ReadNetworkPorts(file);
    v.IsBuyNow = ProfileIntOr(file, L"Toner", L"IsBuyNow", 1);
    v.IsTonerStatus = ProfileIntOr(file, L"Toner", L"IsTonerStatus", 1);
    v.TonerLowStatus = ProfileString(file, L"Toner", L"TonerLowStatus", 1023);
    v.TonerErrStatus = ProfileString(file, L"Toner", L"TonerErrStatus", 1023);
    m_szTonerRawString = v.TonerLowStatus;
    m_szCartErrRawString = v.TonerErrStatus;
    v.ModelID = ProfileString(file, L"Toner", L"ModelID", 255);
    v.OrderURL = ProfileString(file, L"Toner", L"OrderURL", 1023);
    v.NewTonerLevel = ProfileInt(file, L"Toner", L"NewTonerLevel", 0);
    v.Color = ProfileInt(file, L"Toner", L"Color", 0);
    v.imagename = ProfileString(file, L"Image", L"imagename", 255);
    m_imagePath = BasePath(v.imagename);
    v.psuname = ProfileString(file, L"PSU", L"psuname", 255);
    v.IsFindPosition = ProfileIntOr(file, L"TrayIcon", L"IsFindPosition", 0);
    v.PosValueToIgnoreTray = ProfileIntOr(file, L"TrayIcon", L"PosValueToIgnoreTray", 10000);
    ChooseLanguage(file);

    m_panelFilePath = BasePath(L"lang/panel_" + m_languageCode + L".trs");
    if (!exists(m_panelFilePath)) {
        m_panelFilePath = BasePath(L"lang/panel_" + v.DefaultLang + L".trs");
        m_languageCode = L"en";
    }
    const std::wstring help = BasePath(L"help");
    if (v.TSGType.find(L"CHM") != std::wstring::npos) {
        m_localHelp = holdsAny(help) ? 1 : 0;
    } else if (v.TSGType.find(L"HTML") != std::wstring::npos) {
        m_redirectPagePath = tempFolderFile(L"redirect.htm");
        LoadUserGuideInfo();
    } else {
        m_localHelp = holdsAny(help) ? 1 : 0;
        if (!m_localHelp) {
            m_redirectPagePath = tempFolderFile(L"redirect.htm");
            LoadUserGuideInfo();
        }
    }
    std::wstring jobMonitor;
    m_jobMonitorPath = GetRegString(m_modelRegPath, L"JobMonPath", jobMonitor) ? Cut(jobMonitor, 1023) : L"";
    m_codeFilePath = BasePath(L"CODE.dat");
    return 1;
}

// Each non-empty line's text after its "=": port name, two registry paths and the trimmed rest.
void CDataManager::ReadNetworkPorts(const IniFile& file)
{
    for (auto& list : m_networkPort_value)
        list.clear();
    for (const auto& [key, value] : sectionLines(file, L"NetworkPort")) {
        std::wstring fields[4];
        std::size_t pos = 0;
        for (int i = 0; i < 3; ++i) {
            const std::size_t comma = value.find(L',', pos);
            if (comma == std::wstring::npos) {
                fields[i] = value.substr(pos);
                pos = value.size();
                break;
            }
            fields[i] = value.substr(pos, comma - pos);
            pos = comma + 1;
        }
        if (pos < value.size())
            fields[3] = std::wstring(plat::trim(std::wstring_view(value).substr(pos)));
        for (int i = 0; i < 4; ++i)
            m_networkPort_value[i].push_back(fields[i]);
    }
}

// "%d %d %d %s %d %d %d %d %s %d" of each line, five records at most.
void CDataManager::ReadBars(const IniFile& file)
{
    m_bars.clear();
    for (const auto& [key, value] : sectionLines(file, L"Bar")) {
        if (m_bars.size() == 5)
            break;
        const std::wstring line = Cut(plat::trim(std::wstring_view(value)), 511);
        if (line.empty())
            continue;
        BarRecord r;
        wchar_t first[256] = {}, second[256] = {};
        std::swscanf(line.c_str(), L"%d %d %d %255ls %d %d %d %d %255ls %d", &r.a, &r.b, &r.c, first, &r.d,
                     &r.e, &r.f, &r.g, second, &r.h);
        r.first = first;
        r.second = second;
        m_bars.push_back(r);
    }
}

std::wstring CDataManager::ManagerLanguageFile() const
{
    const std::wstring code = m_languageCode.empty() ? L"en" : m_languageCode;
    return plat::fromUtf8((ProgramFolder() / "MgrMLang" / plat::toUtf8(L"Mgr_" + code + L".trs")).string());
}

std::wstring CDataManager::ReadModelID()
{
    m_values.ModelID = ProfileString(IniFile(m_dataFilePath), L"Toner", L"ModelID", 255);
    return m_values.ModelID;
}

std::wstring CDataManager::ReadXMLOrderURL()
{
    m_values.XMLOrderURL = ProfileString(IniFile(m_dataFilePath), L"XML", L"XMLOrderURL", 255);
    return m_values.XMLOrderURL;
}

int CDataManager::GetMgrString(const std::wstring& key, std::wstring& out) const
{
    return m_managerTable.GetString(key, out, 256);
}

int CDataManager::GetPanelString(const std::wstring& key, std::wstring& out) const
{
    return m_panelTable.GetString(key, out, 256);
}

} // namespace oldwatch
