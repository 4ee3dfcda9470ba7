#include "CDefPrnNameMgr.h"

#include <fstream>

#include "CDataManager.h"
#include "COldwatchApp.h"
#include "Oldwatch.h"
#include "common/CriticalSectionLock.h"
#include "plat/registry.h"
#include "plat/text.h"

namespace oldwatch {

CDefPrnNameMgr gDefPrnMgr;

namespace {

// The longest line of the model list read at once.
constexpr std::size_t kLineChars = 255;

} // namespace

void CDefPrnNameMgr::SetRegistryKey(const std::wstring& path)
{
    CriticalSectionLock lock(GlobalLock());
    m_registryKey = path;
}

// Each line of ModelList/UnsupportedModelList.txt beside the program, in pieces of 255 characters.
void CDefPrnNameMgr::LoadUnsupportedModelList()
{
    std::ifstream in(ProgramFolder() / "ModelList" / "UnsupportedModelList.txt", std::ios::binary);
    CriticalSectionLock lock(GlobalLock());
    for (std::string line; std::getline(in, line);) {
        if (!in.eof())
            line += '\n';
        for (std::size_t pos = 0; pos < line.size(); pos += kLineChars)
            m_unsupported.push_back(plat::fromUtf8(line.substr(pos, kLineChars)));
    }
}

int CDefPrnNameMgr::LoadLastPrintModel()
{
    std::wstring model;
    if (!CDataManager::GetRegString(gDataMgr.LangRegKey(), L"LastPrintModel", model))
        return 0;
    CriticalSectionLock lock(GlobalLock());
    m_lastPrintModel = model;
    return 1;
}

// An entry of the list, trimmed of blanks and line ends, is the last printed model as written.
bool CDefPrnNameMgr::IsUnsupportedLastModel() const
{
    for (const std::wstring& model : m_unsupported)
        if (plat::trim(std::wstring_view(model)) == m_lastPrintModel)
            return true;
    return false;
}

// The printers of each model key (by its base model when it names one), then the default.
void CDefPrnNameMgr::Refresh()
{
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, m_registryKey, KEY_READ) != ERROR_SUCCESS) {
        ReportMissing("registry key", L"HKEY_LOCAL_MACHINE\\" + m_registryKey);
        EndProcess(0);
        return;
    }
    CriticalSectionLock lock(GlobalLock());
    m_entries.clear();
    m_printerInfo.FindPrinters();
    LoadLastPrintModel();
    const std::wstring family =
        App() != nullptr ? App()->FamilyDriverName() : std::wstring(kDefaultFamilyDriverName);
    const bool unsupported = IsUnsupportedLastModel();
    for (const std::wstring& model : key.subKeyNames()) {
        std::wstring lookup = model;
        GetBaseModelName(lookup);
        std::vector<std::wstring> printers;
        m_printerInfo.GetPrinterNames(lookup, printers, kPrintersPerModel);
        for (const std::wstring& printer : printers) {
            Entry e;
            e.printer = printer;
            e.model = model;
            m_printerInfo.SetPrinterKey(printer);
            m_printerInfo.GetPortName(e.port);
            m_printerInfo.GetDriverName(e.driver);
            if (e.driver.find(family) != std::wstring::npos && unsupported)
                continue;
            m_entries.push_back(e);
        }
    }
    const std::optional<std::wstring> value =
        ReadRegString(HKEY_LOCAL_MACHINE, m_registryKey, L"Default", 255);
    if (!value) {
        if (m_entries.empty()) {
            m_valid = 0;
            return;
        }
        m_selected = m_entries.size() - 1;
        SaveDefault();
        m_valid = 1;
        return;
    }
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].printer == *value) {
            m_selected = i;
            m_valid = 1;
            return;
        }
    if (m_entries.empty()) {
        m_valid = 0;
        return;
    }
    if (m_valid == 1) {
        bool matched = false;
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].port == *value) {
                m_selected = i;
                SaveDefault();
                matched = true;
            }
        if (!matched) {
            if (m_selected >= m_entries.size())
                m_selected = m_entries.size() - 1;
            SaveDefault();
        }
    } else {
        m_selected = m_entries.size() - 1;
        SaveDefault();
    }
    m_valid = 1;
}

// "Default" in the product key; for the Ossin family also "LastPrinter" in the model's key.
void CDefPrnNameMgr::SaveDefault()
{
    CriticalSectionLock lock(GlobalLock());
    if (m_selected >= m_entries.size())
        return;
    const Entry& e = m_entries[m_selected];
    plat::RegKey key;
    if (key.open(HKEY_LOCAL_MACHINE, m_registryKey, KEY_WRITE) != ERROR_SUCCESS ||
        key.setString(L"Default", e.printer) != ERROR_SUCCESS)
        return;
    if (!gDataMgr.IsOssin())
        return;
    plat::RegKey model;
    if (model.open(HKEY_LOCAL_MACHINE, m_registryKey + L"\\" + e.model, KEY_WRITE) == ERROR_SUCCESS)
        model.setString(L"LastPrinter", e.printer);
}

std::size_t CDefPrnNameMgr::GetSizeOfPrinter() const
{
    CriticalSectionLock lock(GlobalLock());
    return m_entries.size();
}

int CDefPrnNameMgr::IsValid() const
{
    CriticalSectionLock lock(GlobalLock());
    return m_valid;
}

std::size_t CDefPrnNameMgr::SelectedIndex() const
{
    CriticalSectionLock lock(GlobalLock());
    return m_selected;
}

std::vector<CDefPrnNameMgr::Entry> CDefPrnNameMgr::Entries() const
{
    CriticalSectionLock lock(GlobalLock());
    return m_entries;
}

std::wstring CDefPrnNameMgr::Field(std::wstring Entry::*field) const
{
    CriticalSectionLock lock(GlobalLock());
    if (m_valid == 0 || m_selected >= m_entries.size())
        return {};
    return m_entries[m_selected].*field;
}

std::wstring CDefPrnNameMgr::GetDefaultPrinterName() const
{
    return Field(&Entry::printer);
}

std::wstring CDefPrnNameMgr::GetDefaultModelName() const
{
    return Field(&Entry::model);
}

std::wstring CDefPrnNameMgr::GetDefaultPortName() const
{
    return Field(&Entry::port);
}

std::wstring CDefPrnNameMgr::GetDefaultDriverName() const
{
    return Field(&Entry::driver);
}

void CDefPrnNameMgr::SelectByIndex(std::size_t index)
{
    CriticalSectionLock lock(GlobalLock());
    if (index >= m_entries.size())
        return;
    m_selected = index;
    SaveDefault();
}

int CDefPrnNameMgr::SetDefaultByPrinterName(const std::wstring& name)
{
    CriticalSectionLock lock(GlobalLock());
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].printer == name) {
            m_selected = i;
            SaveDefault();
            return 1;
        }
    return 0;
}

// The selected model first, then the first entry of that model in any letter case.
int CDefPrnNameMgr::SetDefaultByModelName(const std::wstring& model)
{
    CriticalSectionLock lock(GlobalLock());
    if (m_entries.empty())
        return 0;
    const std::wstring wanted = plat::toLower(model);
    if (m_selected < m_entries.size() && plat::toLower(m_entries[m_selected].model) == wanted)
        return 1;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (plat::toLower(m_entries[i].model) == wanted) {
            m_selected = i;
            SaveDefault();
            return 1;
        }
    return 0;
}

int CDefPrnNameMgr::IsDefaultModel(const std::wstring& model) const
{
    CriticalSectionLock lock(GlobalLock());
    return !m_entries.empty() && m_selected < m_entries.size() &&
                   plat::toLower(m_entries[m_selected].model) == plat::toLower(model)
               ? 1
               : 0;
}

int CDefPrnNameMgr::HasPrinterName(const std::wstring& name) const
{
    CriticalSectionLock lock(GlobalLock());
    if (m_valid != 1)
        return 0;
    for (const Entry& e : m_entries)
        if (e.printer == name)
            return 1;
    return 0;
}

int CDefPrnNameMgr::GetBaseModelName(std::wstring& name) const
{
    const std::optional<std::wstring> base =
        ReadRegString(HKEY_LOCAL_MACHINE, m_registryKey + L"\\" + name, L"BaseModelName", 255);
    if (!base)
        return 0;
    name = *base;
    return 1;
}

} // namespace oldwatch
