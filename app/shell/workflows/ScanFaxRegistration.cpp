#include "ScanFaxRegistration.h"

#include "RegistrationReply.h"

#include "common/FileUtil.h"
#include "common/MD5.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "deviceio/HTTPClient.h"
#include "localization/ILocalize.h"
#include "plat/guid.h"
#include "plat/secret.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "uimanager/IUIManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr const wchar_t* kDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
constexpr const wchar_t* kBreak = L"\n\r";

// The request document around one element.
std::wstring document(const std::wstring& element)
{
    return std::wstring(kDeclaration) + kBreak + L"<root>" + kBreak + element + kBreak + L"</root>";
}

// One attribute: a blank, the name, "=" and the escaped value in quotation marks.
std::wstring attribute(const wchar_t* name, const std::wstring& value)
{
    return std::wstring(L" ") + name + L"=\"" + XmlText::EscapeAttribute(value) + L"\"";
}

} // namespace

ScanFaxRegistration::ScanFaxRegistration(IUIManager* ui) : ui_(ui) {}

// The scan-to-PC registration request; no UserPIN for an empty PIN.
std::wstring ScanFaxRegistration::ScanToPcRequest(const std::wstring& userId, const std::wstring& pin,
                                                  const std::wstring& uniqueId, const std::wstring& type)
{
    std::wstring e = L"<S2PC_Regi" + attribute(L"UserID", userId);
    if (!pin.empty())
        e += attribute(L"UserPIN", pin);
    e += attribute(L"UniqueID", uniqueId) + attribute(L"RegiType", type) + L" />";
    return document(e);
}

// The question who holds the device's scan-to-PC registration.
std::wstring ScanFaxRegistration::CurrentUserRequest()
{
    return document(L"<S2PC_Regi" + attribute(L"RegiType", L"CHECK_CURRENT_USER") + L" />");
}

// The scan-to-PC request of a USB device.
std::wstring ScanFaxRegistration::UsbScanToPcRequest(const std::wstring& type)
{
    return document(L"<S2PC_Regi" + attribute(L"UserID", L"LOCAL_USB") +
                    attribute(L"UniqueID", L"OBT1764418593349") + attribute(L"RegiType", type) + L" />");
}

// The fax-to-PC registration request; "/>" follows the last quotation mark directly.
std::wstring ScanFaxRegistration::FaxToPcRequest(const std::wstring& userId, const std::wstring& uniqueId,
                                                 bool add)
{
    return document(L"<F2PC_Regi" + attribute(L"UserID", userId) + attribute(L"UniqueID", uniqueId) +
                    attribute(L"RegiType", add ? L"ADD" : L"DELETE") + L"/>");
}

// The MD5 hex digest of the password's narrow form in a zero-filled 32-byte buffer.
std::wstring ScanFaxRegistration::PanelPin(const std::wstring& password)
{
    if (password.empty())
        return std::wstring();
    std::string narrow = plat::toCodePage(password);
    char buffer[32] = {};
    std::memcpy(buffer, narrow.data(), std::min<std::size_t>(narrow.size(), sizeof buffer - 1));
    std::fill(narrow.begin(), narrow.end(), '\0');
    char* hex = MD5::HexDigest(buffer);
    std::memset(buffer, 0, sizeof buffer);
    std::wstring pin = hex != nullptr ? plat::fromUtf8(hex) : std::wstring();
    std::free(hex);
    return pin;
}

// Each byte in lower-case hex without leading zeros, concatenated.
std::wstring ScanFaxRegistration::UniqueIdFromBytes(const std::uint8_t data4[8])
{
    std::wstring id;
    for (int i = 0; i < 8; ++i) {
        wchar_t part[4];
        std::swprintf(part, 4, L"%x", static_cast<unsigned>(data4[i]));
        id += part;
    }
    return id;
}

// A unique id from a new random GUID.
std::wstring ScanFaxRegistration::NewUniqueId()
{
    GUID g = plat::com::newGuid();
    return UniqueIdFromBytes(g.Data4);
}

// Pads the id with "0" to 16 characters.
std::wstring ScanFaxRegistration::PadFaxUniqueId(const std::wstring& id)
{
    std::wstring padded = id;
    if (padded.size() < 16)
        padded.append(16 - padded.size(), L'0');
    return padded;
}

// Sends a page event; its result and, when asked, its answer.
int ScanFaxRegistration::SendEvent(const wchar_t* controlId, const wchar_t* event, const std::wstring& data,
                                   std::wstring* answer, std::size_t answerChars)
{
    if (ui_ == nullptr)
        return 0;
    // The data travels in a buffer of 100 characters, as the settings classes expect.
    std::vector<wchar_t> in(std::max<std::size_t>(100, data.size() + 1), 0);
    std::copy(data.begin(), data.end(), in.begin());
    std::vector<wchar_t> out(std::max<std::size_t>(answerChars, 1), 0);
    int r = ui_->onExternalEvent(controlId, event, in.data(), out.data());
    if (answer != nullptr)
        answer->assign(out.data(), wcsnlen(out.data(), out.size()));
    std::fill(in.begin(), in.end(), 0);
    std::fill(out.begin(), out.end(), 0);
    return r;
}

// Translates and shows a message without an owner.
void ScanFaxRegistration::ShowTranslated(const std::wstring& text, unsigned type)
{
    if (ui_ == nullptr)
        return;
    std::wstring shown = text;
    if (ILocalize* loc = ui_->GetLocalize())
        loc->GetLocalizedString(text, shown);
    ui_->ShowMessageBox(shown, type, nullptr);
}

// POSTs the request to the device's path; the reply body on success.
bool ScanFaxRegistration::PostScanFaxRequest(const std::wstring& host, const std::wstring& request,
                                             std::wstring* reply, const std::wstring& path)
{
    QVR::DeviceIO::HTTPClient http;
    if (!http.Initialize(host) || !http.Connect())
        return false;
    std::wstring body, result;
    bool ok = http.PostConfigDocument(path, request, body, result, 0, true) != 0;
    if (ok && reply != nullptr)
        reply->swap(body);
    plat::wipeSecret(body);
    http.Disconnect();
    return ok;
}

// Registers with the device and hands the unique id to the PC-scan settings.
bool ScanFaxRegistration::RegisterScanToPc(const std::wstring& host, const std::wstring& userId,
                                           const std::wstring& pin, const std::wstring& uniqueId,
                                           const std::wstring& type, bool silent, std::wstring* result)
{
    std::wstring request = ScanToPcRequest(userId, pin, uniqueId, type);
    bool ok = SendScanToPcRegistration(host, request, silent, result);
    plat::wipeSecret(request);
    if (ok) {
        std::wstring data;
        XmlText::SetTagValue(data, L"devicename", host);
        XmlText::SetTagValue(data, L"uniqueid", uniqueId);
        SendEvent(L"pcscansettings.actcred", L"setuniqueid", data);
    }
    return ok;
}

// Sends a registration, reads the device's word, tells the user and records the instance id.
bool ScanFaxRegistration::SendScanToPcRegistration(const std::wstring& host, const std::wstring& request,
                                                   bool silent, std::wstring* result)
{
    std::wstring reply;
    if (!PostScanFaxRequest(host, request, &reply, kPath))
        return false;
    RegistrationReply r;
    std::wstring word;
    if (!r.ReadResult(reply, L"S2PC_Regi", &word))
        return false;
    if (result != nullptr)
        *result = word;
    std::wstring instance = r.Attribute(L"InstanceID");
    const wchar_t* message = nullptr;
    bool ok = false;
    if (RegistrationReply::IsSuccess(word))
        ok = true;
    else if (word == L"DUPLICATE_USER")
        message = L"It is not possible to enable scan from device panel due to duplicate Scan ID, please try "
                  L"with different Scan ID.";
    else if (word == L"REGI_BY")
        message = nullptr;
    else if (word == L"LIST_FULL")
        message =
            L"It is not possible to enable scan from device panel because number of users supported has "
            L"exceeded.";
    else
        message = kNotResponding;
    if (!ok) {
        if (message != nullptr && !silent)
            ShowTranslated(message, kIconInformation);
        return false;
    }
    std::wstring data;
    XmlText::SetTagValue(data, L"devicename", host);
    XmlText::SetTagValue(data, L"instanceid", instance);
    return SendEvent(L"pcscansettings.actcred", L"setinstanceid", data) == 1;
}

// Asks the device who holds its scan-to-PC registration.
bool ScanFaxRegistration::CheckCurrentScanUser(const std::wstring& host, std::wstring* currentUser)
{
    std::wstring reply;
    if (!PostScanFaxRequest(host, CurrentUserRequest(), &reply, kPath))
        return false;
    RegistrationReply r;
    if (r.Read(reply, L"S2PC_Regi") && currentUser != nullptr)
        *currentUser = r.Attribute(L"Current_User");
    return true;
}

// Reads the user and port of the LED-device data file; the outputs stay when it has none.
bool ScanFaxRegistration::ReadLedDeviceUser(std::wstring* port, std::wstring* userId)
{
    std::wstring file = FileUtil::GetAllUsersFolder() + L"/ScanConfig/pcscan_leddevice_data.xml";
    if (!FileUtil::FileExists(file))
        return true;
    MsXmlWrapper doc(file, true);
    if (!doc.IsLoaded())
        return true;
    XmlDocumentPtr d = doc.GetDocument();
    for (xmlNode* current : plat::xml::selectAll(d.get(), "//CurrentUser")) {
        for (xmlNode* child = current->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            std::wstring value;
            if (userId != nullptr && MsXmlWrapper::GetAttribute(child, L"userid", value) == 0)
                *userId = value;
            value.clear();
            if (port != nullptr && MsXmlWrapper::GetAttribute(child, L"Port", value) == 0)
                *port = value;
            break;
        }
        break;
    }
    return true;
}

// Registers or deregisters this computer for fax-to-PC and tells the user what went wrong.
bool ScanFaxRegistration::RegisterFaxToPc(const std::wstring& host, const std::wstring& userId,
                                          const std::wstring& uniqueId, std::wstring* instanceId, bool add)
{
    std::wstring padded = PadFaxUniqueId(uniqueId);
    std::wstring reply;
    bool ok = false;
    bool shown = false;
    if (PostScanFaxRequest(host, FaxToPcRequest(userId, padded, add), &reply, kPath)) {
        MsXmlWrapper parsed(reply, false);
        RegistrationReply r;
        if (reply.empty() || !parsed.IsLoaded()) {
            if (ui_ != nullptr)
                ui_->ShowMessageBoxLocalised(
                    L"Cannot enable Fax to PC from the Device. Please check the connection", kIconExclamation,
                    nullptr);
            shown = true;
        } else if (r.Read(reply, L"F2PC_Regi")) {
            std::wstring word = r.Attribute(L"Result");
            if (instanceId != nullptr)
                *instanceId = r.Attribute(L"InstanceID");
            if (RegistrationReply::IsOk(word)) {
                std::wstring data;
                XmlText::SetTagValue(data, L"devicename", host);
                XmlText::SetTagValue(data, L"uniqueid", padded);
                SendEvent(L"pcfaxsettings.actcred", L"setuniqueid", data);
                ok = true;
            } else if (word == L"NOT_EXIST") {
                ok = true;
            } else if (word == L"FAX2PC_DISABLE") {
                ShowTranslated(std::wstring(kFaxConflict) + kFaxOptionOff, kIconExclamation);
                shown = true;
            } else if (word == L"REGI_BY") {
                std::wstring text =
                    std::wstring(kFaxConflict) + L" The device is already associated with " + L"^[COM_ID]^";
                std::wstring out = text;
                if (ui_ != nullptr) {
                    if (ILocalize* loc = ui_->GetLocalize())
                        loc->GetLocalizedStringWithTags(text, out, {{L"^[COM_ID]^", r.Attribute(L"RegiBy")}});
                    ui_->ShowMessageBox(out, kIconExclamation, nullptr);
                }
                shown = true;
            }
        }
    }
    if (!ok && !shown)
        ShowTranslated(kNotResponding, kIconExclamation);
    return ok;
}

// The fax-to-PC option request for "0" (off), "1" (on) or "2" (on, printing received faxes).
std::wstring ScanFaxRegistration::BuildFaxToPcOptionXml(const std::wstring& option, bool* enabled)
{
    bool on = option != L"0";
    if (enabled != nullptr)
        *enabled = on;
    return document(L"<F2PC_Opt" + attribute(L"EnableFax2PC", on ? L"TRUE" : L"FALSE") +
                    attribute(L"PrintFax", option == L"2" ? L"TRUE" : L"FALSE") + L" />");
}

// Sends the option request; true only when the device answered "SUCCESS".
bool ScanFaxRegistration::SendFaxToPcOption(const std::wstring& host, const std::wstring& request)
{
    std::wstring reply;
    if (!PostScanFaxRequest(host, request, &reply, kPath))
        return false;
    RegistrationReply r;
    return r.Read(reply, L"F2PC_Opt") && r.Attribute(L"Result") == L"SUCCESS";
}
