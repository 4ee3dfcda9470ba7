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
    int DownloadPSFontFormToDevice(const DeviceData& device, const std::vector<std::wstring>& paths,
                                   const std::wstring& kind, std::vector<std::wstring>& fontNames,
                                   std::vector<std::wstring>& formNames, int& count);
    static int ValidateFont(const std::wstring& path, char* name, std::size_t nameLength);
    int DownloadFontToDevice(const DeviceData& device, const std::wstring& path, const std::string& fontName,
                             int files, bool last);
    int DownloadFormToDevice(const DeviceData& device, const std::wstring& path, const std::string& formName,
                             int files, bool last);
    int DownloadFileX(const DeviceData& device, const std::wstring& path, const std::string& header,
                      const std::optional<std::string>& trailer, bool last);

    // Enables one macro; several are refused.
    int EnableMacro(const std::set<std::uint16_t>& ids, const DeviceData& device);

    int m_memoryWait = 0; // set by FormatMemory: the next memory status waits for the device
    std::wstring m_productCode, m_productName, m_productTitle;

    // The file-sending dialog a download hands each file to: it sends the file with the header and
    // the trailer (UEL when none) and, for the last file, waits for the device; its result is the
    // download's. The settings engine installs its dialog here.
    using SendFileRunner =
        std::function<int(const DeviceData& device, const std::wstring& path, const std::string& header,
                          const std::optional<std::string>& trailer, bool last)>;
    static void SetSendFileRunner(SendFileRunner runner);

    // The connection an operation opens; port 9100 of the record unless a test replaced it.
    using LinkFactory = std::function<std::unique_ptr<PjlLink>(const DeviceData&)>;
    static void SetLinkFactory(LinkFactory factory);

private:
    // Port 9100 of the record, or the test's connection, opened; its time-outs are fixed.
    std::unique_ptr<PjlLink> openLink(const DeviceData& device, Profile profile) override;
    int waitAfterRemoval(const DeviceData& device, int kind) override;
    void beforeMemoryStatus(const DeviceData& device) override;
    void afterFormat() override;
    int runPclDownload(const DeviceData& device, bool macros);
    // The checks before a download: status, storage and free memory for `bytes`; 1 to go on.
    int checkBeforeDownload(const DeviceData& device, std::uint64_t bytes);
};
