// The configuration server's record of a device's scan-to-PC capabilities, read from the
// capability document the main program cached for the device.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "pcscan/OutputFormatTable.h"

namespace PCScanConfig {

class ScanDeviceCaps {
public:
    // Reads "<data>/DeviceCaps/<safe name>.xml" of the device; every field is cleared first, so a
    // device without a document keeps nothing of the one before.
    void LoadFromCache(const std::wstring& deviceName);
    // Empties the lists and maps.
    void Reset();
    // Reads the document at capsFilePath_.
    void Parse();

    bool IsScanSizeSupported(const std::wstring& id) const;
    bool IsResolutionSupported(const std::wstring& id) const;
    bool IsFileFormatSupported(const std::wstring& id) const;
    // The colour is the device's and not hidden for the format.
    bool IsColorAllowedForFormat(const std::wstring& color, const std::wstring& format) const;
    // Whether the device lists the option (codes 111 to 114).
    bool ListsEnumOption(int code) const;
    // Every file format as key and value.
    void CopyFileFormats(std::map<std::wstring, std::wstring>& out) const;

    bool LcdPanel() const { return lcdPanel_; }
    const std::wstring& GetUrl() const { return getUrl_; }
    const std::wstring& PostUrl() const { return postUrl_; }
    const std::wstring& ScanMethod() const { return scanMethod_; }
    const std::wstring& TransferDataType() const { return transferDataType_; }
    bool CustomSizeSupported() const { return customSizeSupported_; }
    const std::wstring& Vid() const { return vid_; }
    const std::wstring& Pid() const { return pid_; }
    const std::wstring& ModelCode() const { return modelCode_; }
    const std::wstring& CapsFilePath() const { return capsFilePath_; }

    std::wstring capsFilePath_;
    bool lcdPanel_ = false;
    std::wstring getUrl_;
    std::wstring postUrl_;
    std::wstring scanMethod_;
    std::wstring transferDataType_;
    bool dadfSupported_ = false;
    std::wstring vid_;
    std::wstring pid_;
    std::wstring modelCode_;
    std::vector<std::wstring> scanSizeIds_;
    std::vector<std::wstring> fileFormatIds_;
    std::vector<std::wstring> scanColorIds_;
    std::vector<std::wstring> resolutionIds_;
    std::map<std::wstring, std::wstring> originalTypeNames_;
    std::map<std::wstring, std::wstring> darknessNames_;
    std::map<std::wstring, std::wstring> orientationNames_;
    std::map<std::wstring, std::wstring> qualityNames_;
    bool customSizeSupported_ = false;
    std::map<std::wstring, std::list<std::wstring>> colorHiddenByFormat_;
};

} // namespace PCScanConfig
