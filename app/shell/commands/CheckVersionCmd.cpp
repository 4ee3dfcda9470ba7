#include "commands/CheckVersionCmd.h"

#include <cwchar>
#include <mutex>

#include "UIConfigMgr.h"
#include "commands/ReqCmdMgr.h"
#include "common/DeviceData.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "plat/cnumbers.h"
#include "uimanager/IUIManagerServices.h"

namespace {

std::mutex g_sourceLock;
CheckVersionCmd::DocumentSource g_source;

// The device document from the source set, empty without one.
std::wstring fetchDocument()
{
    CheckVersionCmd::DocumentSource source;
    {
        std::lock_guard<std::mutex> lock(g_sourceLock);
        source = g_source;
    }
    std::wstring text;
    if (source)
        source(text);
    return text;
}

// The number a text starts with (blanks, sign, digits, decimal point); 0 when it is none.
double numberOf(const std::wstring& text)
{
    plat::CNumbers c; // the device writes C conventions
    return std::wcstod(text.c_str(), nullptr);
}

// The text content of the "supported_versions" entry read as a number; 0 when missing or not XML.
double supportedVersion(const wchar_t* key)
{
    std::wstring entry;
    UIConfigMgr::Instance()->GetConfigData(L"supported_versions", key, entry);
    if (entry.empty())
        return 0;
    try {
        MsXmlWrapper doc(entry, false);
        std::wstring text;
        if (doc.IsLoaded() && doc.SelectText(L"/*", text) == 0)
            return numberOf(text);
    } catch (const _com_error&) {
    }
    return 0;
}

} // namespace

// Sets where the device document comes from.
void CheckVersionCmd::SetDocumentSource(DocumentSource source)
{
    std::lock_guard<std::mutex> lock(g_sourceLock);
    g_source = std::move(source);
}

// Registers the check as "CheckSupportedVersion".
CheckVersionCmd::CheckVersionCmd()
{
    ReqCmdMgr::Instance()->RegisterReqCmd(L"CheckSupportedVersion", this);
}

// Unregisters the check.
CheckVersionCmd::~CheckVersionCmd()
{
    ReqCmdMgr::Instance()->UnRegisterReqCmd(L"CheckSupportedVersion");
}

// Whether the device's version of the lower-cased interface is not above the supported one.
bool CheckVersionCmd::Check(std::wstring param)
{
    StringUtil::ToLower(param);
    DeviceData device;
    IUIManagerServices::Instance()->GetSelectedDevice(&device);
    if (param == L"devicesetting") {
        std::optional<double> version = DocumentVersion(device);
        if (!version)
            return true;
        return *version <= supportedVersion(L"QVRXML");
    }
    if (param == L"scan2pc")
        return numberOf(device.devicecaps.scan2pcversion) <= supportedVersion(L"scan2pcinterface");
    if (param == L"fax2pc")
        return numberOf(device.devicecaps.fax2pcversion) <= supportedVersion(L"fax2pcinterface");
    return false;
}

// The device document's version, fetched again once the kept one is older than kKeepMs or belongs
// to another device.
std::optional<double> CheckVersionCmd::DocumentVersion(const DeviceData& device)
{
    std::wstring key = std::to_wstring(device.uniqueid) + L"|" + device.ipaddress + L"|" + device.portname;
    auto now = std::chrono::steady_clock::now();
    if (key == lastDevice_ && now - lastFetch_ < std::chrono::milliseconds(kKeepMs))
        return lastVersion_;
    const std::wstring text = fetchDocument();
    std::optional<double> version;
    try {
        MsXmlWrapper doc(text.empty() ? std::wstring(L"<none/>") : text, false);
        std::wstring number;
        if (doc.IsLoaded() && doc.SelectText(L"//root/XMLVersion", number) == 0)
            version = numberOf(number);
    } catch (const _com_error&) {
    }
    lastDevice_ = key;
    lastFetch_ = std::chrono::steady_clock::now();
    lastVersion_ = version;
    return version;
}
