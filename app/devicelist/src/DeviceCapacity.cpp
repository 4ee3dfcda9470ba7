#include "devicelist/DeviceCapacity.h"

#include <filesystem>

#include "common/DeviceIdText.h"
#include "common/FileUtil.h"
#include "deviceio/DeviceDataCache.h"
#include "devicelist/DeviceRecord.h"
#include "plat/cnumbers.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "uimanager/IUIManagerServices.h"

namespace {

// A leading decimal number as the C library reads one; 0 without digits.
long long leadingNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), 0xffffffffLL);
    return negative ? -value : value;
}

// Whether a version text reads as 2.0 or more.
bool versionTwoOrMore(const std::string& text)
{
    plat::CNumbers c; // the device writes C conventions
    return !text.empty() && std::strtod(text.c_str(), nullptr) >= 2.0;
}

} // namespace

// Splits at "," and takes every "TOUT" part's seconds; the last positive one wins.
void ApplyTimeoutTokens(const std::wstring& extdevid, std::uint32_t& timeoutms)
{
    std::size_t start = 0;
    while (start <= extdevid.size()) {
        std::size_t end = extdevid.find(L',', start);
        if (end == std::wstring::npos)
            end = extdevid.size();
        std::wstring part = extdevid.substr(start, end - start);
        if (part.find(L"TOUT") != std::wstring::npos && part.size() > 4) {
            long long seconds = leadingNumber(plat::toUtf8(part.substr(4)));
            if (seconds > 0 && seconds <= 3600)
                timeoutms = static_cast<std::uint32_t>(seconds * 1000);
        }
        start = end + 1;
    }
}

// The first position of the part, upper-cased on both sides.
std::optional<std::size_t> FindNoCase(const std::string& text, const std::string& part)
{
    if (text.empty() || part.empty())
        return std::nullopt;
    std::size_t at = plat::toUpperAscii(text).find(plat::toUpperAscii(part));
    if (at == std::string::npos)
        return std::nullopt;
    return at;
}

// The common reader's value of the key's field (the key given with its ":", in any case) up to
// its ";" or the end; true when it is not empty.
bool GetIdField(const std::string& identifier, const std::string& key, std::string& value)
{
    value.clear();
    std::string_view name = key;
    if (!name.empty() && name.back() == ':')
        name.remove_suffix(1);
    DeviceIdText::Options options;
    options.foldCase = true;
    options.emptyIsNone = true;
    return DeviceIdText::Value(identifier, {name}, value, options);
}

// Trailing blanks off, one pair of enclosing quotes off, trailing blanks off again.
void TrimAndUnquote(std::string& text)
{
    auto trimEnd = [&text] {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
    };
    trimEnd();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    trimEnd();
}

// Whether the field's value holds the token, letter case aside.
bool IdFieldContains(const std::string& identifier, const std::string& key, const std::string& token)
{
    std::string value;
    if (!GetIdField(identifier, key, value))
        return false;
    TrimAndUnquote(value);
    return FindNoCase(value, token).has_value();
}

// Whether one comma-separated item equals the item, letter case aside; items kept as they stand.
bool ListContainsNoCase(const std::wstring& list, const std::wstring& item)
{
    const std::wstring wanted = plat::toLower(item);
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(L',', start);
        if (end == std::wstring::npos)
            end = list.size();
        if (end > start && plat::toLower(list.substr(start, end - start)) == wanted)
            return true;
        start = end + 1;
    }
    return false;
}

// A copy of the entry; no capability file yet.
DeviceCapacity::DeviceCapacity(const PrinterInfo& entry) : entry_(entry) {}

// MODE holds "FAX".
int DeviceCapacity::isFax()
{
    if (entry_.deviceid.empty())
        return 0;
    return IdFieldContains(plat::toCodePage(entry_.deviceid), "MODE:", "FAX") ? 1 : 0;
}

// MODE holds "SCN"; the answer is kept in `bisscanner`.
int DeviceCapacity::isScanner()
{
    int answer = entry_.deviceid.empty()
                     ? 0
                     : (IdFieldContains(plat::toCodePage(entry_.deviceid), "MODE:", "SCN") ? 1 : 0);
    entry_.caps.bisscanner = static_cast<std::uint32_t>(answer);
    return answer;
}

// One CMD item is "PDF"; the answer is kept in `bispdfprint`.
int DeviceCapacity::isPDFPrint()
{
    int answer = 0;
    std::string value;
    if (!entry_.deviceid.empty() && GetIdField(plat::toCodePage(entry_.deviceid), "CMD:", value)) {
        TrimAndUnquote(value);
        answer = ListContainsNoCase(plat::fromCodePage(value), L"PDF") ? 1 : 0;
    }
    entry_.caps.bispdfprint = static_cast<std::uint32_t>(answer);
    return answer;
}

// Identifier tokens, the device's document, the per-model file, then the fixed flags.
bool DeviceCapacity::GetDeviceCapacity(DeviceCapsData& caps, std::uint8_t& failed)
{
    DeviceCapsData& c = entry_.caps;
    const std::wstring& ext = entry_.extdevid;
    auto has = [&ext](const wchar_t* token) { return ext.find(token) != std::wstring::npos; };
    c.scrprt = entry_.isusb == 1 && has(L"SCR") ? 1 : 0;
    c.apo = entry_.isusb == 1 && has(L"APO") ? 1 : 0;
    c.bispwrnap = has(L"Pwrnap") ? 1 : 0;
    c.timeoutms = 1000;
    if (c.bispwrnap != 0)
        ApplyTimeoutTokens(ext, c.timeoutms);

    if (PrinterInfo::isQVRSupportedDev(ext))
        FetchAndParse(failed, false);

    std::wstring code;
    IUIManagerServices::Instance()->GetModelCode(entry_.manufacturer + entry_.modelname, code);
    std::filesystem::path file = std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) /
                                 "DeviceCaps" / (plat::toUtf8(code) + ".xml");
    capFile_ = plat::fromUtf8(file.string());
    std::error_code ec;
    if (!code.empty() && std::filesystem::is_regular_file(file, ec)) {
        plat::xml::ParseResult r = plat::xml::parseFile(file);
        if (r)
            ParseDeviceCaps(plat::fromUtf8(plat::xml::serializeDoc(r.doc.get())));
    }

    c.bispylo = entry_.isusb != 0 ? 0 : 1;
    if (entry_.bisfromspooler == 0)
        c.bispdfprint = 0;
    c.bisprint = 1;
    caps = c;
    return true;
}

// The cache's capability file for the device, loaded as text.
int DeviceCapacity::GetCAP(std::wstring& text, std::uint8_t& failed, bool freshOnly)
{
    DeviceData record = ToDeviceData(entry_);
    QVR::DeviceIO::DeviceDataCache cache;
    cache.SetDevice(record);
    bool refreshed = false;
    std::wstring path = cache.GetDeviceCaps(refreshed, true);
    failed = cache.UsbReadFailed() ? 1 : 0;
    if (!path.empty()) {
        plat::xml::ParseResult r = plat::xml::parseFile(std::filesystem::path(plat::toUtf8(path)));
        if (r)
            text = plat::fromUtf8(plat::xml::serializeDoc(r.doc.get()));
    }
    capFile_ = path;
    if (failed != 0)
        return 0;
    if (freshOnly && !refreshed)
        return 0;
    return 1;
}

// Parses what GetCAP gave: always when it is current, else only a non-empty text.
int DeviceCapacity::FetchAndParse(std::uint8_t& failed, bool freshOnly)
{
    std::wstring text;
    if (GetCAP(text, failed, freshOnly) == 1) {
        ParseDeviceCaps(text);
        return 1;
    }
    if (!text.empty())
        ParseDeviceCaps(text);
    return 0;
}

// The element table of the capability document, in order.
void DeviceCapacity::ParseDeviceCaps(const std::wstring& text)
{
    DeviceCapsData& c = entry_.caps;
    c.bisscanner = 0;
    c.bisfax = 0;
    c.bisrador = 0;
    c.bispdfprint = 0;
    c.bisshowdevicesettings = 1;
    c.bisshowlinktoprog = 0;
    c.solutionsetting = 0;
    c.solutionsettinglink = 0;
    if (text.empty())
        return;
    plat::xml::ParseResult r = plat::xml::parseMemory(plat::toUtf8(text));
    if (!r)
        return;
    xmlDoc* doc = r.doc.get();
    auto node = [doc](const std::string& path) {
        return plat::xml::selectSingle(doc, "//DeviceCapability/" + path);
    };
    auto isTrue = [](const std::string& v) { return plat::equalsNoCaseAscii(v, "TRUE"); };
    const bool usb = entry_.isusb != 0;
    const std::string conn = usb ? "USB" : "NETWORK";
    const std::string port = usb ? "USB" : "Network";
    const std::string sw = "SoftwareInterfaceInfo/";

    if (xmlNode* n = node("ProductInfo/ModelName"))
        entry_.fullmodelname = plat::fromUtf8(plat::xml::textOf(n));
    if (xmlNode* n = node("ProductInfo/MDL"))
        entry_.modelname = plat::fromUtf8(plat::xml::textOf(n));

    // Device settings and solution settings: present for this connection, maybe as a web link.
    auto linkRule = [&](const std::string& element, std::uint32_t& offered, std::uint32_t& link) {
        xmlNode* e = node(sw + element + "/" + conn);
        if (node(sw + element) == nullptr || e == nullptr) {
            offered = 0;
            return;
        }
        offered = 1;
        if (!usb && isTrue(plat::xml::attributeOr(e, "isPyloLink")))
            link = 1;
    };
    linkRule("PSU", c.bisshowdevicesettings, c.bisshowlinktoprog);
    linkRule("SolutionSetting", c.solutionsetting, c.solutionsettinglink);

    if (xmlNode* scan = node(sw + "Scan2PC")) {
        c.bisscanner = plat::xml::attributeOr(scan, "CheckInterface").empty() ? 1 : isScanner();
        if (versionTwoOrMore(plat::xml::attributeOr(scan, "InterfaceVersion")))
            c.scan2pc = 1;
        if (node(sw + "Scan2PC/Scan2PCInfo/SupportedPort"))
            c.bisscanner = node(sw + "Scan2PC/Scan2PCInfo/SupportedPort/" + port) ? 1 : 0;
    }
    if (node(sw + "RADOR")) {
        c.bisfax = 1;
        c.bisrador = 1;
        xmlNode* check = node(sw + "RADOR/CheckInterface");
        if (check && !plat::xml::attributeOr(check, "method").empty()) {
            c.bisfax = static_cast<std::uint32_t>(isFax());
            c.bisrador = c.bisfax;
        }
    }
    if (node(sw + "Printdrop")) {
        c.bispdfprint = 1;
        xmlNode* check = node(sw + "Printdrop/CheckInterface");
        if (check && !plat::xml::attributeOr(check, "method").empty())
            c.bispdfprint = static_cast<std::uint32_t>(isPDFPrint());
    }
    if (xmlNode* fax = node(sw + "Fax2PC")) {
        if (versionTwoOrMore(plat::xml::attributeOr(fax, "InterfaceVersion")))
            c.fax2pc = 1;
        if (node(sw + "Fax2PC/Fax2PCInfo/SupportedPort"))
            c.bisfax = node(sw + "Fax2PC/Fax2PCInfo/SupportedPort/" + port) ? 1 : 0;
    }
    const bool all = entry_.extdevid.find(L"ALL") != std::wstring::npos;
    if (node(sw + "AutoConfiguration") == nullptr) {
        if (all)
            c.autoconfig = 1;
    } else if (xmlNode* a = node(sw + "AutoConfiguration/" + conn)) {
        const bool support = isTrue(plat::xml::attributeOr(a, "Support"));
        if (!usb)
            c.autoconfig = support ? 1 : 0;
        else if (!support)
            c.autoconfig = 0;
        else if (all)
            c.autoconfig = 1;
    }
    c.bishuel = node("HardwareInfo/Color") ? 1 : 0;
    if (xmlNode* reboot = node(sw + "RebootAfterFMU")) {
        c.rebootafterupdate = plat::xml::attributeOr(reboot, "Required") == "1" ? 1 : 0;
        std::string max = plat::xml::attributeOr(reboot, "MaxTimeOut");
        c.rebootmaxtimeout = max.empty() ? 0 : static_cast<std::uint32_t>(leadingNumber(max));
    } else {
        c.rebootafterupdate = 0;
        c.rebootmaxtimeout = 0;
    }
}
