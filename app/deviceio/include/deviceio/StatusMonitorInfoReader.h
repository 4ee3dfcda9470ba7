// Decodes a device's 8 status bytes with the device's status-monitor document, which the device
// data cache keeps on disk. The parsed document is kept while its file stays unchanged.
#pragma once

#include "common/DeviceData.h"
#include "deviceio/DeviceDataCache.h"
#include "deviceio/PaperSizeTable.h"
#include "deviceio/StatusMonitorDocument.h"
#include "deviceio/TrayPaperRecord.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QVR::DeviceIO {

class StatusMonitorInfoReader {
public:
    static constexpr std::int32_t kDocumentNotLoaded = static_cast<std::int32_t>(0x80000002);

    StatusMonitorInfoReader();
    ~StatusMonitorInfoReader();
    StatusMonitorInfoReader(const StatusMonitorInfoReader&) = delete;
    StatusMonitorInfoReader& operator=(const StatusMonitorInfoReader&) = delete;

    void SetCacheDeviceFromRecord(const DeviceData& device);
    void SetValidateCache(bool validate);
    std::wstring GetCachedStatusXml();
    std::wstring RefetchStatusXml();

    // 0, or kDocumentNotLoaded when the document file does not load.
    std::int32_t DecodeStatus(const std::uint8_t* statusBytes, std::uint32_t length, std::wstring& level,
                              std::wstring& statusText, std::wstring& messageKey, std::int32_t& keyKind);
    // Always true.
    bool FindStatusCode(const std::uint8_t* statusBytes, std::uint32_t length, std::wstring& messageKey,
                        bool& noGeneralMsgSection);

    // Reads "[hex]" pieces into out; the number of bytes stored.
    static std::int32_t ParseByteList(const std::wstring& text, std::int32_t maxCount, std::uint8_t* out);
    // Whether the status matches a pattern (bytes 1 to count-1) under an optional mask.
    static bool MatchStatusBytes(std::int32_t count, const std::uint8_t* statusBytes,
                                 const std::uint8_t* pattern, const std::uint8_t* mask);

    std::int32_t lowTonerStatus = 0;
    std::int32_t showTonerLevel = 0;

    // The paper-size table, tray order and paper sensor flag of the document.
    void LoadPaperSizeTable();
    PaperSizeTable GetPaperSizeTable();
    bool GetTrayNames(std::vector<std::wstring>& names);
    std::wstring LookupPaperSizeName(const std::wstring& code, const std::wstring& feedDir,
                                     const std::wstring& crossFeedDir);
    void ComputeLevelBucket(TrayPaperRecord& record);
    // Always true.
    bool BuildTrayPaperInfo(const std::vector<TrayPaperRecord>& networkTrays,
                            std::vector<TrayPaperRecord>& out);

    PaperSizeTable paperSizeTable;
    std::uint8_t trayPaperSensor = 0;

private:
    // The parsed document at the path, reparsed when the file changed; null when it does not load.
    std::shared_ptr<const StatusMonitorDocument> Document(const std::wstring& path);

    std::wstring documentPath;
    bool isUsb = false;
    bool validateCache = false;
    DeviceDataCache cache;
    std::shared_ptr<const StatusMonitorDocument> m_document;
    std::wstring m_loadedFrom;
    StatusMonitorDocument::Stamp m_stamp;
};

} // namespace QVR::DeviceIO
