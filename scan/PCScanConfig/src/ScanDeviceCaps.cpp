#include "ScanDeviceCaps.h"

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "pcscan/ScanDeviceCaps.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <algorithm>
#include <optional>

namespace PCScanConfig {

namespace {

// An attribute as wide text, empty when missing.
std::wstring attr(const xmlNode* n, const char* name)
{
    return plat::fromUtf8(plat::xml::attributeOr(n, name));
}

// Whether the list holds the text exactly.
bool holds(const std::vector<std::wstring>& list, const std::wstring& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The ID of each item appended.
void readIds(const xmlNode* option, std::vector<std::wstring>& ids)
{
    for (xmlNode* item : plat::xml::childElements(option))
        ids.push_back(attr(item, "ID"));
}

// ID to STRING of each item, the first of an ID kept.
void readNames(const xmlNode* option, std::map<std::wstring, std::wstring>& names)
{
    for (xmlNode* item : plat::xml::childElements(option))
        names.emplace(attr(item, "ID"), attr(item, "STRING"));
}

// For each Hide whose FileFormat condition names a value: the colour modes it hides.
void readColorRules(const xmlNode* rules, std::map<std::wstring, std::list<std::wstring>>& hidden)
{
    for (xmlNode* hide : plat::xml::childElements(rules)) {
        if (plat::xml::nameOf(hide) != "Hide")
            continue;
        xmlNode* control =
            plat::xml::firstChildElement(plat::xml::firstChildElement(hide, "Condition"), "FileFormat");
        std::wstring current = control ? attr(control, "CURRENT") : std::wstring();
        if (current.empty())
            continue;
        std::list<std::wstring> values;
        for (xmlNode* v : plat::xml::childElements(plat::xml::firstChildElement(hide, "Value")))
            values.push_back(plat::fromUtf8(plat::xml::nameOf(v)));
        hidden[current] = std::move(values);
    }
}

} // namespace

// The cache's own file of the device, everything of the last device cleared first.
void ScanDeviceCaps::LoadFromCache(const std::wstring& deviceName)
{
    *this = ScanDeviceCaps();
    std::wstring safe = StringUtil::ToSafeName(deviceName);
    if (safe.empty())
        return;
    std::wstring path = FileUtil::GetAllUsersFolder() + L"/DeviceCaps/" + safe + L".xml";
    if (!FileUtil::FileExists(path))
        return;
    capsFilePath_ = path;
    // A document that reads the same as the last one of the thread gives the same record; one is
    // kept when it read the same before and after its parse.
    struct Kept {
        std::wstring path;
        std::string bytes;
        ScanDeviceCaps caps;
    };
    thread_local std::optional<Kept> last;
    std::string bytes;
    const bool readable = MsXmlWrapper::ReadFile(path, bytes);
    if (readable && last && last->path == path && last->bytes == bytes) {
        *this = last->caps;
        return;
    }
    last.reset();
    Parse();
    std::string after;
    if (readable && MsXmlWrapper::ReadFile(path, after) && after == bytes)
        last = Kept{path, std::move(bytes), *this};
}

// Lists, maps and the custom-size flag emptied.
void ScanDeviceCaps::Reset()
{
    scanSizeIds_.clear();
    fileFormatIds_.clear();
    scanColorIds_.clear();
    resolutionIds_.clear();
    originalTypeNames_.clear();
    darknessNames_.clear();
    orientationNames_.clear();
    qualityNames_.clear();
    colorHiddenByFormat_.clear();
    customSizeSupported_ = false;
}

// Product identity, the Scan2PCInfo children and the colour rules.
void ScanDeviceCaps::Parse()
{
    if (capsFilePath_.empty())
        return;
    MsXmlWrapper doc(capsFilePath_, true);
    if (!doc.IsLoaded())
        return;
    doc.SelectText(L"//DeviceCapability/ProductInfo/Vid", vid_);
    doc.SelectText(L"//DeviceCapability/ProductInfo/Pid", pid_);
    doc.SelectText(L"//DeviceCapability/ProductInfo/MDL", modelCode_);
    xmlNode* info = doc.SelectFirst(L"//DeviceCapability/SoftwareInterfaceInfo/Scan2PC/Scan2PCInfo");
    for (xmlNode* child : plat::xml::childElements(info)) {
        const std::string name = plat::xml::nameOf(child);
        if (name == "UIType") {
            if (attr(child, "Value") == L"LCD")
                lcdPanel_ = true;
        } else if (name == "ScannerType") {
            if (attr(child, "Value") == L"DADF")
                dadfSupported_ = true;
        } else if (name == "HTTPURL") {
            if (xmlNode* post = plat::xml::firstChildElement(child, "POST"))
                postUrl_ = attr(post, "Value");
            if (xmlNode* get = plat::xml::firstChildElement(child, "GET"))
                getUrl_ = attr(get, "Value");
        } else if (name == "ScanMethod") {
            scanMethod_ = attr(child, "Value");
        } else if (name == "TransferDataType") {
            transferDataType_ = attr(child, "Value");
        } else if (name == "ScanSize") {
            readIds(child, scanSizeIds_);
            customSizeSupported_ = customSizeSupported_ || holds(scanSizeIds_, L"SIZE_CUSTOM");
        } else if (name == "FileFormat") {
            readIds(child, fileFormatIds_);
        } else if (name == "ScanColor") {
            readIds(child, scanColorIds_);
        } else if (name == "ScanResolution") {
            readIds(child, resolutionIds_);
        } else if (name == "OriginalType") {
            readNames(child, originalTypeNames_);
        } else if (name == "Darkness") {
            readNames(child, darknessNames_);
        } else if (name == "Orientation") {
            readNames(child, orientationNames_);
        } else if (name == "Quality") {
            readNames(child, qualityNames_);
        }
    }
    xmlNode* rules = doc.SelectFirst(L"//DeviceCapability//SoftwareInterfaceInfo/Scan2PC/Dependencies");
    readColorRules(plat::xml::firstChildElement(rules, "ScanColor"), colorHiddenByFormat_);
}

// Exact comparison.
bool ScanDeviceCaps::IsScanSizeSupported(const std::wstring& id) const
{
    return holds(scanSizeIds_, id);
}

// Exact comparison.
bool ScanDeviceCaps::IsResolutionSupported(const std::wstring& id) const
{
    return holds(resolutionIds_, id);
}

// Exact comparison.
bool ScanDeviceCaps::IsFileFormatSupported(const std::wstring& id) const
{
    return holds(fileFormatIds_, id);
}

// The device's colour, not in the format's hidden list.
bool ScanDeviceCaps::IsColorAllowedForFormat(const std::wstring& color, const std::wstring& format) const
{
    if (!holds(scanColorIds_, color))
        return false;
    auto it = colorHiddenByFormat_.find(format);
    return it == colorHiddenByFormat_.end() ||
           std::find(it->second.begin(), it->second.end(), color) == it->second.end();
}

// The option's map is not empty.
bool ScanDeviceCaps::ListsEnumOption(int code) const
{
    switch (code) {
    case CAPS_QUALITY:
        return !qualityNames_.empty();
    case CAPS_DARKNESS:
        return !darknessNames_.empty();
    case CAPS_ORIGINAL_TYPE:
        return !originalTypeNames_.empty();
    case CAPS_ORIENTATION:
        return !orientationNames_.empty();
    default:
        return false;
    }
}

// Identifier to itself.
void ScanDeviceCaps::CopyFileFormats(std::map<std::wstring, std::wstring>& out) const
{
    for (const std::wstring& id : fileFormatIds_)
        out[id] = id;
}

} // namespace PCScanConfig
