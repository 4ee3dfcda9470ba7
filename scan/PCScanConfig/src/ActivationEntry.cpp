#include "ActivationEntry.h"

#include "common/MD5.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "pcscan/ScanActivationFiles.h"

#include <plat/secret.h>

#include <cstdlib>
#include <optional>

// The digest of the whole PIN.
std::wstring PinDigest(const std::wstring& pin)
{
    if (pin.empty())
        return {};
    std::string narrow = StringUtil::ToNarrow(pin);
    char* digest = MD5::HexDigest(narrow.c_str());
    std::wstring result = digest ? StringUtil::ToWide(digest) : std::wstring();
    std::free(digest);
    return result;
}

// Attributes by name, a missing one empty; the PIN unprotected and digested.
void ActivationEntry::Parse(const std::wstring& xml, const std::wstring& binding)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return;
    auto attribute = [&](const wchar_t* name) {
        std::wstring v;
        doc.SelectAttribute(L"/device", name, v);
        return v;
    };
    std::wstring key;
    doc.SelectText(L"/device", key);
    userId = attribute(L"userid");
    std::wstring stored = attribute(L"password");
    std::optional<std::wstring> opened = plat::openSecret(stored, binding + key);
    unusable = !opened;
    std::wstring pin = opened.value_or(L"");
    password = PinDigest(pin);
    plat::wipeSecret(pin);
    instanceId = attribute(L"instanceid");
    uniqueId = attribute(L"uniqueid");
    deviceKey = key;
}

// The four attributes in their order, the device key as text.
bool ActivationEntry::ToXml(const std::wstring& binding, std::wstring& xml) const
{
    std::optional<std::wstring> pin = plat::protectSecret(password, binding + deviceKey);
    if (!pin)
        return false;
    xml = ScanActivationFiles::CredentialElement(deviceKey, userId, *pin, instanceId, uniqueId);
    return true;
}
