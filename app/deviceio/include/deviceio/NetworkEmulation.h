// PJL resources of a network device over port 9100: status and memory inquiries, the font, macro
// and form inventories, downloads, removals and maintenance. A connection per operation.
#pragma once

#include "deviceio/PjlOperations.h"
#include "deviceio/SNMPWrapper.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class DeviceData;
class PjlLink;

// Derives from the SNMP client of the device, whose members the PJL operations do not use.
class NetworkEmulation : public SNMPWrapper, public PjlOperations {
public:
    NetworkEmulation();

    // Inquiries on a connection of their own.
    int GetPJLStatus(const DeviceData& device);
    int InquirePSFileSys(const DeviceData& device);
    std::uint64_t GetAvailableSize(int kind, const DeviceData& device);

    // Downloads.
    int DownloadPCLMacroToDevice(const DeviceData& device);
    int DownloadPCLFontToDevice(const DeviceData& device);

    // Enables one macro; several are refused.
    int EnableMacro(const std::set<std::uint16_t>& ids, const DeviceData& device);

    // The product code, name and title of the OEM description.
    static void ReadProductInfo(std::wstring& code, std::wstring& name, std::wstring& title);

    int m_memoryWait = 0; // set by FormatMemory: the next memory status waits for the device
    std::wstring m_productCode, m_productName, m_productTitle;

    // The connection an operation opens; port 9100 of the record unless a test replaced it.
    using LinkFactory = std::function<std::unique_ptr<PjlLink>(const DeviceData&)>;
    static void SetLinkFactory(LinkFactory factory);

private:
    // Port 9100 of the record, or the test's connection, opened; its time-outs are fixed.
    std::unique_ptr<PjlLink> openLink(const DeviceData& device, Profile profile) override;
    int waitAfterRemoval(const DeviceData& device, int kind) override;
    void beforeMemoryStatus(const DeviceData& device) override;
    void afterFormat() override;
    int checkBeforeDownload(const DeviceData& device, std::uint64_t bytes, DownloadKind kind) override;
};
