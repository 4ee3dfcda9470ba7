// The scan unit's status of the selected device: its 8 scan-status bytes decoded with the model's
// scan status document, kept under "ScanSM" in the suite's data folder.
#pragma once

#include "common/DeviceData.h"

#include <libxml/tree.h>

#include <cstdint>
#include <string>

namespace QVR::DeviceIO {

class ScanStatusMonitor {
public:
    // The object that holds the scan-status bytes of a network device.
    static constexpr const wchar_t* kScanStatusOid = L"1.3.6.1.4.1.236.11.5.1.1.9.16.0";
    // The document's path on the device's web server.
    static constexpr const wchar_t* kScanDocumentPath = L"/scan/scan.xml";

    // Takes the device's identity and finds its document (the cached copy, else one fetched).
    void LoadScanStatusXml(const DeviceData& device);
    // Always true; each text is "Not Available" unless a matching entry names it.
    bool GetScanStatus(std::wstring& firstStatus, std::wstring& secondStatus);
    // Sets each text to the STRING of the first entry of the document that matches that half of
    // the 8 bytes; a text stays as it was when no entry names it.
    static void DecodeScanStatus(xmlDoc* document, const std::uint8_t* bytes, std::wstring& firstStatus,
                                 std::wstring& secondStatus);
    // The 8 scan-status bytes from the device.
    bool ReadScanStatusBytes(std::uint8_t* status, int size);
    // Fetches the document from the device into the file; true only for a scan status document.
    bool FetchScanStatusXml(std::wstring path);

    // The cache file of a model: the data folder, "ScanSM" and the model name made safe as a file name.
    static std::wstring CachePath(const std::wstring& modelName);

    const std::wstring& DocumentPath() const { return m_docPath; }

private:
    std::wstring m_docPath;
    std::uint8_t m_isUsb = 0;
    std::uint16_t m_vendorId = 0;
    std::uint16_t m_productId = 0;
    std::wstring m_modelName;
    std::wstring m_address;
};

// Whether the status bytes equal the pattern in every position the mask (0xFF each when null) keeps,
// with at least one position kept.
bool MatchScanStatusBytes(int count, const std::uint8_t* status, const std::uint8_t* pattern,
                          const std::uint8_t* mask);

} // namespace QVR::DeviceIO
