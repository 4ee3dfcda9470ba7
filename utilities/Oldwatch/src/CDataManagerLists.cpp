// The manager data's smaller services: supplies status lists, the supported network ports, the
// user's guide, the job status page and the registry reads the manager shares.
#include <filesystem>
#include <system_error>

#include "CDataManager.h"
#include "Oldwatch.h"
#include "plat/registry.h"
#include "plat/text.h"

namespace oldwatch {
namespace {

// The pieces between commas, line feeds and tabs, none empty; the raw text keeps its first piece.
void splitStatus(std::wstring& raw, std::vector<std::wstring>& list)
{
    if (raw.empty())
        return;
    std::size_t pos = 0;
    bool first = true;
    std::wstring kept;
    while (pos <= raw.size()) {
        const std::size_t end = std::min(raw.find_first_of(L",\n\t", pos), raw.size());
        if (end > pos) {
            list.push_back(raw.substr(pos, end - pos));
            if (first) {
                kept = raw.substr(0, end);
                first = false;
            }
        }
        pos = end + 1;
    }
    raw = kept;
}

bool exists(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(plat::toUtf8(path), ec);
}

} // namespace

void CDataManager::ParseTonerStatus()
{
    splitStatus(m_szTonerRawString, m_tonerLow);
}

void CDataManager::ParseCartErrorStatus()
{
    splitStatus(m_szCartErrRawString, m_cartError);
}

int CDataManager::QueryTonerLow(const std::wstring& status) const
{
    for (const std::wstring& s : m_tonerLow)
        if (s == status)
            return 1;
    return 0;
}

int CDataManager::QueryTonerError(const std::wstring& status) const
{
    for (const std::wstring& s : m_cartError)
        if (s == status)
            return 1;
    return 0;
}

int CDataManager::QuerySupportedNetworkPort(const std::wstring& portName) const
{
    for (const std::wstring& s : m_networkPort_value[0])
        if (s == portName)
            return 1;
    return 0;
}

// The installed guide's folder, in the library's language when that folder is there.
void CDataManager::LoadUserGuideInfo()
{
    const std::wstring key =
        L"SOFTWARE\\" + m_values.CompanyName + L"\\" + m_values.ModelName + L"\\Installed";
    plat::RegKey installed;
    if (installed.open(HKEY_LOCAL_MACHINE, key, KEY_READ) != ERROR_SUCCESS)
        return;
    if (const std::optional<std::wstring> dir =
            ReadRegString(HKEY_LOCAL_MACHINE, key, L"UserGuideDir", 512)) {
        m_szHTMLUserGuidePath = *dir;
        if (m_libraryFlag == 1) {
            const std::size_t last = dir->find_last_of(L"\\/");
            const std::wstring parent = last == std::wstring::npos ? std::wstring() : dir->substr(0, last);
            const wchar_t separator = last == std::wstring::npos ? L'/' : (*dir)[last];
            m_szHTMLUserGuidePath = parent + separator + GetLanguageName();
            if (exists(m_szHTMLUserGuidePath)) {
                m_userGuide = 1;
            } else {
                m_szHTMLUserGuidePath = *dir;
                m_userGuide = exists(*dir) ? 1 : 0;
            }
        } else {
            m_userGuide = exists(*dir) ? 1 : 0;
        }
    }
    if (const std::optional<std::wstring> file =
            ReadRegString(HKEY_LOCAL_MACHINE, key, L"UserGuideFile", 512))
        m_szHTMLUserGuideIndexFile = *file;
}

// The user's page of the model's jobs, kept to 2047 characters.
int CDataManager::LoadJobStatusURL()
{
    const std::optional<std::wstring> url = ReadRegString(
        HKEY_CURRENT_USER, L"SOFTWARE\\" + m_values.CompanyName + L"\\Vistrel\\" + m_values.ModelName,
        L"JobStatusURL", std::wstring::npos);
    if (!url)
        return 0;
    m_jobStatusURL = Cut(*url, 2047);
    return 1;
}

namespace {

// A value of at most 510 bytes into `out`.
int readString(HKEY root, const std::wstring& key, const std::wstring& valueName, std::wstring& out)
{
    const std::optional<std::wstring> value = ReadRegString(root, key, valueName, 510);
    if (!value)
        return 0;
    out = *value;
    return 1;
}

} // namespace

int CDataManager::GetRegString(const std::wstring& key, const std::wstring& valueName, std::wstring& out)
{
    return readString(HKEY_LOCAL_MACHINE, key, valueName, out);
}

int CDataManager::GetRegStringHKCU(const std::wstring& key, const std::wstring& valueName, std::wstring& out)
{
    return readString(HKEY_CURRENT_USER, key, valueName, out);
}

int CDataManager::FindRegSubKey(const std::wstring& key, const std::wstring& pattern, std::wstring& out)
{
    plat::RegKey k;
    if (k.open(HKEY_LOCAL_MACHINE, key, KEY_READ) != ERROR_SUCCESS) {
        ReportMissing("registry key", L"HKEY_LOCAL_MACHINE\\" + key);
        EndProcess(0);
        return 0;
    }
    for (DWORD index = 0;; ++index) {
        std::wstring name;
        const LONG e = plat::regEnumKey(k.handle(), index, name);
        if (e == ERROR_NO_MORE_ITEMS || e == ERROR_INVALID_HANDLE)
            return 0;
        if (e != ERROR_SUCCESS || name.size() > 510)
            continue;
        if (pattern.find(name) != std::wstring::npos) {
            out = name;
            return 1;
        }
    }
}

} // namespace oldwatch
