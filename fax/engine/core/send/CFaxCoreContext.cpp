// The engine object's send context: the selected fax, recipients, quality, device, community and
// account.
#include "CFaxCore.h"

#include "FaxNumber.h"

#include "plat/secret.h"
#include "plat/text.h"

#include <cstring>

namespace {

// The text in the ANSI code page in a field of `size` bytes: whole characters only, as many as fit
// before the terminator; the rest of the field is zero.
void ToAnsiField(std::wstring_view text, char* field, std::size_t size)
{
    std::memset(field, 0, size);
    const std::string charset = plat::systemCodePage();
    std::size_t used = 0;
    for (wchar_t c : text) {
        std::string one = plat::toCodePage(std::wstring_view(&c, 1), charset);
        if (used + one.size() > size - 1) {
            plat::wipeSecret(one);
            break;
        }
        std::memcpy(field + used, one.data(), one.size());
        used += one.size();
        plat::wipeSecret(one);
    }
}

// The text of a BSTR at most `units` characters long.
std::wstring Cut(const BSTR& text, std::size_t units)
{
    return text.str().substr(0, units);
}

} // namespace

// Appends "number<tab>name" once the number passes the rules; the number is filtered first.
HRESULT CFaxCore::AddRecipient(const BSTR& strName, const BSTR& strNumber)
{
    const std::wstring name = Cut(strName, 259);
    std::wstring number = Cut(strNumber, 49);
    if (!IsValidFaxNumber(number.c_str(), false))
        return E_FE_INVALID_FAX_NUMBER;
    FilterFaxNumber(number);
    m_recipients.push_back(number + L'\t' + name);
    return S_OK;
}

// No recipient.
HRESULT CFaxCore::ClearRecipientList()
{
    m_recipients.clear();
    return S_OK;
}

// High quality for a non-zero value.
HRESULT CFaxCore::SetQuality(ULONG dwQuality)
{
    m_bHighQuality = dwQuality != 0;
    return S_OK;
}

// Selecting a fax lets go of the one selected before (after taking the new one, so selecting the
// same fax again keeps it protected throughout).
HRESULT CFaxCore::SelectFax(ULONG FaxID)
{
    const DWORD previous = m_heldSelection;
    if (FaxID == 0) {
        m_heldSelection = 0;
        m_selectedFax = 0;
        if (previous)
            ReleaseFaxSelection(previous);
        return S_OK;
    }
    FaxRecord record{};
    if (FaxID != 0xFFFFFFFFu) {
        const HRESULT hr = GetFaxRecord(FaxID, reinterpret_cast<LONG_PTR>(&record), FAX_RECORD_SIZE);
        if (FAILED(hr))
            return hr;
    }
    m_recipients.clear();
    m_selectedFax = FaxID;
    m_heldSelection = AcquireFaxSelection(FaxID) ? FaxID : 0;
    m_bHighQuality = FaxID != 0xFFFFFFFFu && (record.head.Flags & RECORD_HIGH_QUALITY) != 0;
    if (previous)
        ReleaseFaxSelection(previous);
    return S_OK;
}

// A fax that still has job records stays; it goes with its last job record.
HRESULT CFaxCore::DestroySelectedFax()
{
    const DWORD fax = m_selectedFax;
    if (fax == 0 || fax == 0xFFFFFFFFu)
        return S_OK;
    HRESULT hr = LockJobStorage(0, plat::kInfinite);
    if (FAILED(hr))
        return hr;
    DWORD id = 0;
    HRESULT walk = GetFirstJobID(&id);
    JobRecord job{};
    while (walk == S_OK) {
        walk = GetJobRecord(id, reinterpret_cast<LONG_PTR>(&job), JOB_RECORD_SIZE);
        if (FAILED(walk)) {
            hr = walk;
            break;
        }
        if (job.RefFaxID == fax) {
            hr = E_FE_RECORD_PROTECTED;
            break;
        }
        walk = GetNextJobID(id, &id);
    }
    if (SUCCEEDED(hr) && FAILED(walk))
        hr = walk;
    UnlockJobStorage(0);
    if (FAILED(hr))
        return hr;
    hr = LockFaxStorage(0, plat::kInfinite);
    if (FAILED(hr))
        return hr;
    if (m_heldSelection)
        ReleaseFaxSelection(std::exchange(m_heldSelection, 0));
    const HRESULT locked = LockFaxStorage(fax, plat::kInfinite);
    if (SUCCEEDED(locked)) {
        hr = DeleteFaxRecord(fax);
        UnlockFaxStorage(fax);
    } else {
        hr = locked;
    }
    m_recipients.clear();
    m_selectedFax = 0;
    UnlockFaxStorage(0);
    return hr;
}

// Keeps the device name in the ANSI code page.
HRESULT CFaxCore::SelectDevice(const BSTR& bstrDeviceName)
{
    ToAnsiField(bstrDeviceName.str(), m_szDevice, sizeof m_szDevice);
    return S_OK;
}

// Keeps a copy of the community; null is refused.
HRESULT CFaxCore::SetCommunityName(const BSTR& bstrCommunity)
{
    if (bstrCommunity.isNull())
        return E_INVALIDARG;
    m_community = bstrCommunity.str();
    return S_OK;
}

// The community, "public" when none or an empty one was set.
std::wstring CFaxCore::Community() const
{
    return m_community && !m_community->empty() ? *m_community : std::wstring(L"public");
}

// The password stays in memory only; the one it replaces is wiped.
HRESULT CFaxCore::SetCredentials(const BSTR& bstrName, const BSTR& bstrPass, LONG bGroup)
{
    ToAnsiField(bstrName.str(), m_szUser, sizeof m_szUser);
    plat::wipeSecret(m_szPassword, sizeof m_szPassword);
    ToAnsiField(bstrPass.str(), m_szPassword, sizeof m_szPassword);
    m_bGroup = bGroup != 0;
    return S_OK;
}

// Overwrites the password.
void CFaxCore::WipeCredentials()
{
    plat::wipeSecret(m_szPassword, sizeof m_szPassword);
}

// The given account, not the stored one, is checked at the given device.
HRESULT CFaxCore::CheckCredentials(const BSTR& bstrDeviceName, const BSTR& bstrName, const BSTR& bstrPass,
                                   LONG bGroup)
{
    char device[260];
    char user[130];
    char password[65];
    ToAnsiField(bstrDeviceName.str(), device, sizeof device);
    ToAnsiField(bstrName.str(), user, sizeof user);
    ToAnsiField(bstrPass.str(), password, sizeof password);
    const HRESULT hr = CheckDeviceAccount(device, Community().c_str(), user, password, bGroup != 0);
    plat::wipeSecret(password, sizeof password);
    return hr;
}
