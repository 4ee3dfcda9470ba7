#include "RegistrationRequests.h"

#include "LogSys.h"
#include "ScanToPCMonitor.h"

#include "common/MsXmlWrapper.h"
#include "common/RegistrationWord.h"
#include "common/XmlText.h"

namespace PCScanConfig {

// The attribute escapes and the apostrophe's.
std::wstring EscapeRequestValue(const std::wstring& value)
{
    return XmlText::EscapeMarkup(value);
}

// The first entry of the key in the fax list.
std::wstring BuildFaxAgentRequest(const std::wstring& deviceKey)
{
    ActivationList list;
    ScanToPCMonitor::LoadFax2PC_RegistrationInfo(list);
    ActivationEntry entry;
    if (!ScanToPCMonitor::TakeActivationEntry(deviceKey, list, entry))
        return {};
    return L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><F2PC_Regi UserID=\"" +
           EscapeRequestValue(entry.userId) + L"\" UniqueID=\"" + EscapeRequestValue(entry.uniqueId) +
           L"\" RegiType=\"ADD\"/></root>";
}

namespace {

const wchar_t* const kDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
const wchar_t* const kBreak = L"\n\r";

// ` name="value"`, escaped.
std::wstring attribute(const wchar_t* name, const std::wstring& value)
{
    return std::wstring(L" ") + name + L"=\"" + EscapeRequestValue(value) + L"\"";
}

// The declaration, "root" and the element, on lines of their own.
std::wstring document(const std::wstring& element)
{
    return kDeclaration + std::wstring(kBreak) + L"<root>" + kBreak + element + kBreak + L"</root>";
}

// An attribute of the first node the path selects; false when there is none.
bool attributeOf(const MsXmlWrapper& doc, const wchar_t* xpath, const wchar_t* name, std::wstring& value)
{
    return doc.SelectAttribute(xpath, name, value) == 0;
}

// What a Result word makes of a registration: taken, not taken (refused, or no registration there),
// or a word no device is known to give, which is traced and concludes nothing.
RegistrationReply ReplyOfWord(const std::wstring& result)
{
    switch (ReadRegistrationWord(result)) {
    case RegistrationWord::Accepted:
        return RegistrationReply::Accepted;
    case RegistrationWord::NotThere:
    case RegistrationWord::Refused:
        return RegistrationReply::Refused;
    case RegistrationWord::Unknown:
        break;
    }
    LogSys(L"Registration reply: the result \"" + result.substr(0, 64) + L"\" is not known; the registration is kept");
    return RegistrationReply::Unreadable;
}

} // namespace

// UserID, UserPIN when given, UniqueID and RegiType, a blank before "/>".
std::wstring BuildScanToPcRegistrationXml(const std::wstring& userId, const std::wstring& pin,
                                          const std::wstring& uniqueId, const std::wstring& regiType)
{
    std::wstring e = L"<S2PC_Regi" + attribute(L"UserID", userId);
    if (!pin.empty())
        e += attribute(L"UserPIN", pin);
    return document(e + attribute(L"UniqueID", uniqueId) + attribute(L"RegiType", regiType) + L" />");
}

// The unique id is the literal the devices know, as the main program sends it.
std::wstring BuildUsbScanToPcRegistrationXml(const std::wstring& regiType)
{
    return document(L"<S2PC_Regi" + attribute(L"UserID", L"LOCAL_USB") +
                    attribute(L"UniqueID", L"OBT1764418593349") + attribute(L"RegiType", regiType) + L" />");
}

// RegiType CHECK_CURRENT_USER alone.
std::wstring BuildCurrentUserXml()
{
    return document(L"<S2PC_Regi" + attribute(L"RegiType", L"CHECK_CURRENT_USER") + L" />");
}

// No blank before "/>".
std::wstring BuildFaxToPcRegistrationXml(const std::wstring& userId, const std::wstring& uniqueId)
{
    return document(L"<F2PC_Regi" + attribute(L"UserID", userId) + attribute(L"UniqueID", uniqueId) +
                    attribute(L"RegiType", L"ADD") + L"/>");
}

// The fixed option request.
std::wstring BuildFaxToPcOptionXml()
{
    return document(L"<F2PC_Opt EnableFax2PC=\"TRUE\" PrintFax=\"FALSE\" />");
}

// The scan result's rules.
RegistrationReply ReadScanRegistrationReply(const std::wstring& reply, std::wstring& instanceId,
                                            std::wstring& result)
{
    MsXmlWrapper doc(reply, false);
    if (!doc.IsLoaded())
        return RegistrationReply::Unreadable;
    if (doc.SelectFirst(L"//S2PC_Regi") == nullptr)
        return RegistrationReply::Refused;
    std::wstring value;
    attributeOf(doc, L"//S2PC_Regi", L"Result", result);
    const RegistrationReply r = ReplyOfWord(result);
    // The instance id of an answer that concludes nothing is not taken either.
    if (r != RegistrationReply::Unreadable && attributeOf(doc, L"//S2PC_Regi", L"InstanceID", value) &&
        !value.empty())
        instanceId = value;
    return r;
}

// The fax result's rules.
RegistrationReply ReadFaxRegistrationReply(const std::wstring& reply, std::wstring& instanceId)
{
    MsXmlWrapper doc(reply, false);
    if (!doc.IsLoaded())
        return RegistrationReply::Unreadable;
    if (doc.SelectFirst(L"//F2PC_Regi") == nullptr)
        return RegistrationReply::Refused;
    std::wstring result;
    attributeOf(doc, L"//F2PC_Regi", L"Result", result);
    const RegistrationReply r = ReplyOfWord(result);
    if (r == RegistrationReply::Accepted)
        attributeOf(doc, L"//F2PC_Regi", L"InstanceID", instanceId);
    return r;
}

// Only an explicit other Result fails.
bool ReadFaxOptionReply(const std::wstring& reply)
{
    MsXmlWrapper doc(reply, false);
    std::wstring result;
    if (!doc.IsLoaded() || doc.SelectFirst(L"//F2PC_Opt") == nullptr)
        return true;
    attributeOf(doc, L"//F2PC_Opt", L"Result", result);
    return result == L"SUCCESS";
}

// The current user, when the reply names one.
bool ReadCurrentUserReply(const std::wstring& reply, std::wstring& currentUser)
{
    MsXmlWrapper doc(reply, false);
    if (!doc.IsLoaded())
        return false;
    attributeOf(doc, L"//S2PC_Regi", L"Current_User", currentUser);
    return true;
}

} // namespace PCScanConfig
