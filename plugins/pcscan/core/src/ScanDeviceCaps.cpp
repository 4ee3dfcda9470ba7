#include "pcscan/ScanDeviceCaps.h"

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "uimanager/IUIManager.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <optional>

namespace {

// An attribute of an element by exact name; empty when missing.
std::wstring attr(const xmlNode* n, const char* name)
{
    std::string v;
    plat::xml::attribute(n, name, v);
    return plat::fromUtf8(v);
}

// Whether an element carries the attribute.
bool hasAttr(const xmlNode* n, const char* name)
{
    std::string v;
    return plat::xml::attribute(n, name, v);
}

// The element's node name.
std::string nameOf(const xmlNode* n)
{
    return plat::xml::nameOf(n);
}

// A number as the C library reads one: blanks, a sign and decimal digits; 0 without digits. Cut to
// the 32-bit range.
std::int32_t number(const std::wstring& text)
{
    long long v = std::wcstoll(text.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The element's markup.
std::wstring xmlOf(const xmlNode* n)
{
    return plat::fromUtf8(plat::xml::serializeNode(n));
}

// A limit attribute's value, or the fallback when the item's is missing or empty.
std::wstring orElse(const xmlNode* item, const char* name, const wchar_t* fallback)
{
    std::wstring v = attr(item, name);
    return v.empty() ? std::wstring(fallback) : v;
}

// The markup of the empty "Custom" + dimension limit element of a custom-size item: its minimum,
// maximum, unit and default, with the fixed step, caption and type.
std::wstring limitElement(xmlDoc* doc, const xmlNode* item, const std::string& dimension,
                          const wchar_t* caption)
{
    const std::string name = "Custom" + dimension;
    xmlNode* e = xmlNewDocNode(doc, nullptr, plat::xml::xs(name.c_str()), nullptr);
    if (e == nullptr)
        return {};
    const std::wstring start = orElse(item, ("Default" + dimension).c_str(), L"0");
    const std::pair<const char*, std::wstring> attributes[] = {
        {"MIN", orElse(item, (dimension + "MIN").c_str(), L"0")},
        {"MAX", orElse(item, (dimension + "MAX").c_str(), L"1")},
        {"STEP", L"1"},
        {"STRING", caption},
        {"TYPE", L"INTEGER"},
        {"UNIT", attr(item, "UNIT")},
        {"FACTORY", start},
        {"CURRENT", start}};
    for (const auto& [n, v] : attributes)
        xmlNewProp(e, plat::xml::xs(n), plat::xml::xs(plat::toUtf8(v).c_str()));
    std::wstring text = xmlOf(e);
    xmlFreeNode(e);
    return text;
}

// Reads the items of a list option: ids and display texts (the id when the item has no STRING), and
// the element's non-empty default under its key.
void readList(const xmlNode* option, CapsTextList& ids, CapsTextList& names,
              std::map<std::int32_t, std::wstring>& defaults, std::int32_t key)
{
    for (xmlNode* item : plat::xml::childElements(option)) {
        std::wstring id = attr(item, "ID");
        ids.push_back(id);
        names.push_back(hasAttr(item, "STRING") ? attr(item, "STRING") : id);
    }
    std::wstring def = attr(option, "DefaultValue");
    if (!def.empty())
        defaults.emplace(key, def);
}

// Reads the items of an enumerated option: the first text of each id, every id in order, the default.
void readEnum(const xmlNode* option, CapsTextMap& names, std::vector<std::wstring>& ids,
              std::wstring& defaultId)
{
    for (xmlNode* item : plat::xml::childElements(option)) {
        std::wstring id = attr(item, "ID");
        names.emplace(id, attr(item, "STRING"));
        ids.push_back(id);
    }
    defaultId = attr(option, "DefaultValue");
}

// Reads one rule element: for each Hide whose condition names a value, the dependent values hidden.
void readRules(const xmlNode* rules, const char* conditionOption,
               std::map<std::wstring, CapsTextList>& hidden)
{
    for (xmlNode* hide : plat::xml::childElements(rules)) {
        if (nameOf(hide) != "Hide")
            continue;
        xmlNode* condition = plat::xml::firstChildElement(hide, "Condition");
        xmlNode* control = plat::xml::firstChildElement(condition, conditionOption);
        if (control == nullptr)
            continue;
        std::wstring current = attr(control, "CURRENT");
        if (current.empty())
            continue;
        CapsTextList values;
        for (xmlNode* v : plat::xml::childElements(plat::xml::firstChildElement(hide, "Value"))) {
            std::wstring name = plat::fromUtf8(nameOf(v));
            if (!name.empty())
                values.push_back(name);
        }
        if (!values.empty())
            hidden[current] = std::move(values);
    }
}

// Whether a list holds the text exactly.
bool holds(const CapsTextList& list, const std::wstring& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

} // namespace

// The path from the UI manager, the values before reading, then the document.
void ScanDeviceCaps::Load(IUIManager* uiManager, DeviceData& device)
{
    std::wstring path = capsFilePath_;
    if (uiManager != nullptr) {
        bool renewed = false;
        path = uiManager->GetDeviceData(device, L"CAP", &renewed, true);
    }
    // The addresses, the model and the rules belong to the device read, like everything else.
    Clear(true);
    capsFilePath_ = std::move(path);
    Parse();
}

// The cache's own file of the device, everything of the last device cleared first.
void ScanDeviceCaps::LoadFromCache(const std::wstring& deviceName)
{
    Clear(false);
    const std::wstring safe = StringUtil::ToSafeName(deviceName);
    if (safe.empty())
        return;
    const std::wstring path = FileUtil::GetAllUsersFolder() + L"/DeviceCaps/" + safe + L".xml";
    if (!FileUtil::FileExists(path))
        return;
    capsFilePath_ = path;
    // One record is kept when its document read the same before and after its parse.
    struct Kept {
        std::wstring path;
        std::string bytes;
        std::unique_ptr<ScanDeviceCaps> caps;
    };
    thread_local std::optional<Kept> last;
    std::string bytes;
    const bool readable = MsXmlWrapper::ReadFile(path, bytes);
    if (readable && last && last->path == path && last->bytes == bytes) {
        *this = *last->caps;
        return;
    }
    last.reset();
    Parse();
    std::string after;
    if (readable && MsXmlWrapper::ReadFile(path, after) && after == bytes)
        last = Kept{path, std::move(bytes), std::unique_ptr<ScanDeviceCaps>(new ScanDeviceCaps(*this))};
}

// The values of a record before any load.
void ScanDeviceCaps::Clear(bool lcdPanel)
{
    capsFilePath_.clear();
    scan2pcInfoPresent_ = false;
    lcdPanel_ = lcdPanel;
    processedImageTransfer_ = false;
    transferDataType_.clear();
    scanMethod_.clear();
    fileNameSettable_ = true;
    postUrl_.clear();
    getUrl_.clear();
    dependenciesXml_.clear();
    modelCode_.clear();
    dadfSupported_ = false;
    flatbedSupported_ = false;
    maxUser_ = 100;
    maxUserIdLength_ = 15;
    maxUserPinLength_ = 4;
    maxUserGuidLength_ = 16;
    maxProfileNo_ = 30;
    maxProfileNameLength_ = 30;
    timeOut_ = 1800;
    productKey_.clear();
    vid_.clear();
    pid_.clear();
    Reset();
}

// Empties the lists, maps, defaults, limits and rules.
void ScanDeviceCaps::Reset()
{
    bookScanIds_.clear();
    scanOrientationIds_.clear();
    scanSizeIds_.clear();
    scanSizeNames_.clear();
    fileFormatIds_.clear();
    fileFormatNames_.clear();
    scanColorIds_.clear();
    scanColorNames_.clear();
    resolutionIds_.clear();
    resolutionNames_.clear();
    uiLanguages_.clear();
    originalTypeNames_.clear();
    darknessNames_.clear();
    orientationNames_.clear();
    qualityNames_.clear();
    listDefaults_.clear();
    scanSizeItemsXml_.clear();
    darknessIds_.clear();
    originalTypeIds_.clear();
    qualityIds_.clear();
    orientationIds_.clear();
    customSizeSupported_ = false;
    originalTypeDefault_.clear();
    qualityDefault_.clear();
    orientationDefault_.clear();
    darknessDefault_.clear();
    customSizeLimitsXml_.clear();
    sizeHiddenByOrientation_.clear();
    colorHiddenByFormat_.clear();
}

// Reads identity, languages, the scan-to-PC information and the rules of the cached document.
void ScanDeviceCaps::Parse()
{
    if (capsFilePath_.empty())
        return;
    MsXmlWrapper doc(capsFilePath_, true);
    if (!doc.IsLoaded())
        return;
    for (auto [path, field] : {std::pair{L"//DeviceCapability/ProductInfo/Vid", &vid_},
                               std::pair{L"//DeviceCapability/ProductInfo/Pid", &pid_},
                               std::pair{L"//DeviceCapability/ProductInfo/MDL", &modelCode_}}) {
        if (xmlNode* n = doc.SelectFirst(path))
            *field = plat::fromUtf8(plat::xml::textOf(n));
    }
    productKey_ = vid_ + pid_;

    if (xmlNode* languages =
            doc.SelectFirst(L"//DeviceCapability/SoftwareInterfaceInfo/UI/SupportedLanguage")) {
        uiLanguages_.push_back(L"EN");
        // Each language's values are its own: a child without them is not a supported language.
        for (xmlNode* lang : plat::xml::childElements(languages)) {
            std::wstring id = attr(lang, "ID");
            if (!id.empty() && plat::toLowerAscii(attr(lang, "isSupported")) == L"true")
                uiLanguages_.push_back(id);
        }
    }

    if (xmlNode* info = doc.SelectFirst(L"//DeviceCapability/SoftwareInterfaceInfo/Scan2PC/Scan2PCInfo")) {
        scan2pcInfoPresent_ = true;
        for (xmlNode* c : plat::xml::childElements(info)) {
            const std::string name = nameOf(c);
            const std::wstring value = attr(c, "Value");
            if (name == "UIType") {
                lcdPanel_ = value == L"LCD";
            } else if (name == "TransferDataType") {
                transferDataType_ = value;
                if (value == L"Processed_IMG")
                    processedImageTransfer_ = true;
            } else if (name == "ScanMethod") {
                scanMethod_ = value;
            } else if (name == "MaxUser") {
                maxUser_ = number(value);
            } else if (name == "MaxUserIDLength") {
                maxUserIdLength_ = number(value);
            } else if (name == "MaxUserGUIDLength") {
                maxUserGuidLength_ = number(value);
            } else if (name == "MaxProfileNo") {
                maxProfileNo_ = number(value);
            } else if (name == "MaxProfileNameLength") {
                maxProfileNameLength_ = number(value);
            } else if (name == "TimeOut") {
                timeOut_ = number(value);
            } else if (name == "ScannerType") {
                if (value == L"DADF")
                    dadfSupported_ = true;
                else if (value == L"FLATBED")
                    flatbedSupported_ = true;
            } else if (name == "FileName") {
                std::wstring settable = attr(c, "IsSettableByHost");
                std::wstring gettable = attr(c, "IsGettableFromDevice");
                if ((settable == L"FALSE" || settable == L"false") &&
                    (gettable == L"TRUE" || gettable == L"true"))
                    fileNameSettable_ = false;
            } else if (name == "HTTPURL") {
                for (xmlNode* u : plat::xml::childElements(c)) {
                    if (nameOf(u) == "POST")
                        postUrl_ = attr(u, "Value");
                    else if (nameOf(u) == "GET")
                        getUrl_ = attr(u, "Value");
                }
            } else if (name == "BookScan") {
                for (xmlNode* item : plat::xml::childElements(c))
                    if (std::wstring id = attr(item, "ID"); !id.empty())
                        bookScanIds_.push_back(id);
            } else if (name == "ScanOrientation") {
                for (xmlNode* item : plat::xml::childElements(c))
                    scanOrientationIds_.push_back(attr(item, "ID"));
            } else if (name == "ScanSize") {
                for (xmlNode* item : plat::xml::childElements(c)) {
                    scanSizeItemsXml_.push_back(xmlOf(item));
                    std::wstring id = attr(item, "ID");
                    if (id == L"SIZE_CUSTOM") {
                        customSizeSupported_ = true;
                        if (customSizeLimitsXml_.empty()) {
                            xmlDoc* d = doc.GetDocument().get();
                            customSizeLimitsXml_.push_back(limitElement(d, item, "Width", L"X"));
                            customSizeLimitsXml_.push_back(limitElement(d, item, "Height", L"Y"));
                        }
                    }
                    scanSizeIds_.push_back(id);
                    scanSizeNames_.push_back(hasAttr(item, "STRING") ? attr(item, "STRING") : id);
                }
                std::wstring def = attr(c, "DefaultValue");
                if (!def.empty())
                    listDefaults_.emplace(CAPS_DEFAULT_SCAN_SIZE, def);
            } else if (name == "FileFormat") {
                readList(c, fileFormatIds_, fileFormatNames_, listDefaults_, CAPS_DEFAULT_FILE_FORMAT);
            } else if (name == "ScanColor") {
                readList(c, scanColorIds_, scanColorNames_, listDefaults_, CAPS_DEFAULT_SCAN_COLOR);
            } else if (name == "ScanResolution") {
                readList(c, resolutionIds_, resolutionNames_, listDefaults_, CAPS_DEFAULT_RESOLUTION);
            } else if (name == "OriginalType") {
                readEnum(c, originalTypeNames_, originalTypeIds_, originalTypeDefault_);
            } else if (name == "Darkness") {
                readEnum(c, darknessNames_, darknessIds_, darknessDefault_);
            } else if (name == "Orientation") {
                readEnum(c, orientationNames_, orientationIds_, orientationDefault_);
            } else if (name == "Quality") {
                readEnum(c, qualityNames_, qualityIds_, qualityDefault_);
            }
        }
    }

    if (xmlNode* rules = doc.SelectFirst(L"//DeviceCapability//SoftwareInterfaceInfo/Scan2PC/Dependencies")) {
        readRules(plat::xml::firstChildElement(rules, "ScanSize"), "Orientation", sizeHiddenByOrientation_);
        readRules(plat::xml::firstChildElement(rules, "ScanColor"), "FileFormat", colorHiddenByFormat_);
        dependenciesXml_ = xmlOf(rules);
    }
}

// Listed by the device, compared exactly.
bool ScanDeviceCaps::IsScanSizeSupported(const std::wstring& id) const
{
    return holds(scanSizeIds_, id);
}

// Listed by the device, compared exactly.
bool ScanDeviceCaps::IsResolutionSupported(const std::wstring& id) const
{
    return holds(resolutionIds_, id);
}

// Listed by the device, compared exactly.
bool ScanDeviceCaps::IsFileFormatSupported(const std::wstring& id) const
{
    return holds(fileFormatIds_, id);
}

// A listed colour mode that no rule hides for the format.
bool ScanDeviceCaps::IsColorAllowedForFormat(const std::wstring& colorId, const std::wstring& formatId) const
{
    if (!holds(scanColorIds_, colorId))
        return false;
    auto it = colorHiddenByFormat_.find(formatId);
    return it == colorHiddenByFormat_.end() || !holds(it->second, colorId);
}

// Every language when the device names none.
bool ScanDeviceCaps::IsLanguageSupported(const std::wstring& code) const
{
    return uiLanguages_.empty() || holds(uiLanguages_, code);
}

// The parts of an enumerated option by its code.
ScanDeviceCaps::EnumParts ScanDeviceCaps::EnumOf(int code) const
{
    switch (code) {
    case CAPS_QUALITY:
        return {&qualityIds_, &qualityNames_, &qualityDefault_};
    case CAPS_DARKNESS:
        return {&darknessIds_, &darknessNames_, &darknessDefault_};
    case CAPS_ORIGINAL_TYPE:
        return {&originalTypeIds_, &originalTypeNames_, &originalTypeDefault_};
    case CAPS_ORIENTATION:
        return {&orientationIds_, &orientationNames_, &orientationDefault_};
    default:
        return {};
    }
}

// The option's text map holds an item.
bool ScanDeviceCaps::ListsEnumOption(int code) const
{
    EnumParts p = EnumOf(code);
    return p.names != nullptr && !p.names->empty();
}

// Identifier to itself.
void ScanDeviceCaps::CopyFileFormats(std::map<std::wstring, std::wstring>& out) const
{
    for (const std::wstring& id : fileFormatIds_)
        out[id] = id;
}

// The option's default, empty for another code.
std::wstring ScanDeviceCaps::GetEnumDefault(int code) const
{
    EnumParts p = EnumOf(code);
    return p.defaultId != nullptr ? *p.defaultId : std::wstring();
}

// The kept default of the key.
bool ScanDeviceCaps::GetListDefault(int key, std::wstring& out) const
{
    auto it = listDefaults_.find(key);
    if (it == listDefaults_.end())
        return false;
    out = it->second;
    return true;
}
