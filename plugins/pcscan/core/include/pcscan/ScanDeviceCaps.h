// A device's scan-to-PC capabilities as its capability document gives them: identity, limits, the
// option lists with their display texts and defaults, the custom-size limits and the dependency
// rules; and the option-list fragments the settings page shows. The settings plug-in finds the
// document through the UI manager, the configuration server in the cache folder by the device's name.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

class DeviceData;
class IUIManager;

// The enumerated options whose defaults and lists are asked for by number.
enum enCapsEnumOption {
    CAPS_QUALITY = 111,
    CAPS_DARKNESS = 112,
    CAPS_ORIGINAL_TYPE = 113,
    CAPS_ORIENTATION = 114,
};

// The options whose DefaultValue is kept in listDefaults_.
enum enCapsListDefault {
    CAPS_DEFAULT_SCAN_SIZE = 0,
    CAPS_DEFAULT_FILE_FORMAT = 1,
    CAPS_DEFAULT_SCAN_COLOR = 2,
    CAPS_DEFAULT_RESOLUTION = 3,
};

using CapsTextList = std::list<std::wstring>;
using CapsTextMap = std::map<std::wstring, std::wstring>;

class ScanDeviceCaps {
public:
    ScanDeviceCaps() = default;

    // Reads the device's cached capability document (its path from the UI manager when one is given);
    // everything read for an earlier device is replaced.
    void Load(IUIManager* uiManager, DeviceData& device);
    // Reads "<data>/DeviceCaps/<safe name>.xml" of the device, as the configuration server finds it;
    // everything is cleared first, and a document without a user-interface type means no LCD panel.
    // A document that reads the same as the thread's last one gives the same record without a parse.
    void LoadFromCache(const std::wstring& deviceName);
    // Every field as before any load, the path too; `lcdPanel` is what a missing user-interface
    // type means.
    void Clear(bool lcdPanel);
    // Empties the option lists, maps, defaults, limits and rules.
    void Reset();
    // Reads capsFilePath_ into the record.
    void Parse();

    bool IsScanSizeSupported(const std::wstring& id) const;
    bool IsResolutionSupported(const std::wstring& id) const;
    bool IsFileFormatSupported(const std::wstring& id) const;
    bool IsColorAllowedForFormat(const std::wstring& colorId, const std::wstring& formatId) const;
    // Whether the device lists the enumerated option (an enCapsEnumOption); false for another code.
    bool ListsEnumOption(int code) const;
    // Every file format as key and value.
    void CopyFileFormats(std::map<std::wstring, std::wstring>& out) const;
    bool IsLanguageSupported(const std::wstring& code) const;
    std::wstring GetProductKey() const { return productKey_; }
    std::vector<std::wstring> GetCustomSizeLimits() const { return customSizeLimitsXml_; }
    std::wstring GetDependenciesXml() const { return dependenciesXml_; }
    // The default of an enCapsEnumOption; empty for another code.
    std::wstring GetEnumDefault(int code) const;
    // The DefaultValue kept under the key: false, out untouched, when the device gave none.
    bool GetListDefault(int key, std::wstring& out) const;

    // The option-list fragments (ScanDeviceCapsLists.cpp).
    std::wstring GetScanSizesXml() const;
    std::wstring GetImageFormatTypesXml() const;
    std::wstring GetImageTypesXml() const;
    std::wstring GetResolutionsXml() const;
    std::wstring GetEnumOptionsXml(int code) const;
    // Sets map[id] = display text for every file format, in order.
    void GetImageFormatNames(CapsTextMap& names) const;
    // "<_HOLDER_ id=..">text</_HOLDER_>" for each identifier that has a text.
    static std::wstring BuildHolderItems(const std::vector<std::wstring>& ids, const CapsTextMap& texts);

    std::wstring capsFilePath_;
    bool scan2pcInfoPresent_ = false;
    bool lcdPanel_ = true;
    bool processedImageTransfer_ = false;
    std::wstring transferDataType_;
    std::wstring scanMethod_;
    bool fileNameSettable_ = true;
    std::wstring postUrl_;
    std::wstring getUrl_;
    std::wstring dependenciesXml_;
    bool dadfSupported_ = false;
    bool flatbedSupported_ = false;
    std::int32_t maxUser_ = 100;
    std::int32_t maxUserIdLength_ = 15;
    std::int32_t maxUserPinLength_ = 4;
    std::int32_t maxUserGuidLength_ = 16;
    std::int32_t maxProfileNo_ = 30;
    std::int32_t maxProfileNameLength_ = 30;
    std::int32_t timeOut_ = 1800;
    std::wstring productKey_;
    std::wstring vid_;
    std::wstring pid_;
    std::wstring modelCode_;
    CapsTextList bookScanIds_;
    CapsTextList scanOrientationIds_;
    CapsTextList scanSizeIds_;
    CapsTextList scanSizeNames_;
    CapsTextList fileFormatIds_;
    CapsTextList fileFormatNames_;
    CapsTextList scanColorIds_;
    CapsTextList scanColorNames_;
    CapsTextList resolutionIds_;
    CapsTextList resolutionNames_;
    CapsTextList uiLanguages_;
    CapsTextMap originalTypeNames_;
    CapsTextMap darknessNames_;
    CapsTextMap orientationNames_;
    CapsTextMap qualityNames_;
    std::map<std::int32_t, std::wstring> listDefaults_;
    std::vector<std::wstring> scanSizeItemsXml_;
    std::vector<std::wstring> darknessIds_;
    std::vector<std::wstring> originalTypeIds_;
    std::vector<std::wstring> qualityIds_;
    std::vector<std::wstring> orientationIds_;
    bool customSizeSupported_ = false;
    std::wstring originalTypeDefault_;
    std::wstring qualityDefault_;
    std::wstring orientationDefault_;
    std::wstring darknessDefault_;
    std::vector<std::wstring> customSizeLimitsXml_;
    std::map<std::wstring, CapsTextList> sizeHiddenByOrientation_;
    std::map<std::wstring, CapsTextList> colorHiddenByFormat_;

private:
    // Copies only for the kept record of LoadFromCache.
    ScanDeviceCaps(const ScanDeviceCaps&) = default;
    ScanDeviceCaps& operator=(const ScanDeviceCaps&) = default;

    // The ID vector, text map and default of an enumerated option; null pointers for another code.
    struct EnumParts {
        const std::vector<std::wstring>* ids = nullptr;
        const CapsTextMap* names = nullptr;
        const std::wstring* defaultId = nullptr;
    };
    EnumParts EnumOf(int code) const;
};
