// PJL resources of a network device over port 9100: status and memory inquiries, the font, macro
// and form inventories, downloads, removals and maintenance. A connection per operation.
#pragma once

#include "deviceio/PjlText.h"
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
class NetworkEmulation : public SNMPWrapper {
public:
    NetworkEmulation();

    // Inquiries.
    int GetPJLStatus(const DeviceData& device);
    int InquirePSFileSys(const DeviceData& device);
    int CheckPSFontSystem(const DeviceData& device);
    int GetPSFontSysInfo(const DeviceData& device);
    std::uint64_t GetAvailableSize(int kind, const DeviceData& device);
    int UpdateMemoryStatus(const DeviceData& device);
    static std::wstring InsertComma(std::uint64_t value);
    int WaitforDevice(const DeviceData& device);

    // Inventories.
    int GetFontInfo(const DeviceData& device);
    int GetMacroInfo(const DeviceData& device, std::uint16_t& enabledMacro);
    int LoadPSFontFromDevice(const DeviceData& device);
    int LoadPSFormsFromDevice(const DeviceData& device);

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

    // Removal and maintenance.
    int DeleteMacro(const std::set<std::uint16_t>& ids, const DeviceData& device);
    int DeleteFont(const std::set<std::uint16_t>& ids, const DeviceData& device);
    int DeletePSFormFontFromDevice(const DeviceData& device, const std::set<std::wstring>& forms,
                                   const std::set<std::wstring>& fonts);
    int EnableMacro(const std::set<std::uint16_t>& ids, const DeviceData& device);
    int DisableMacro(const DeviceData& device);
    int FormatMemory(const DeviceData& device);
    int SendTestPrintCmd(const std::string& listName, const DeviceData& device);

    // The answers kept.
    std::vector<std::wstring> m_memoryStatus; // total, used, free per UpdateMemoryStatus
    int m_memoryType = 0;                     // 0 DIMM, 1 HDD
    std::wstring m_resourceVolume;            // "1:/RESOURCE", "0:/RESOURCE" or empty
    std::vector<FONT_INFO> m_fontTable;
    int m_fontCount = 0;
    int m_macroCount = 0;
    std::vector<std::uint16_t> m_macroTable;
    int m_memoryWait = 0;
    std::wstring m_productCode, m_productName, m_productTitle;
    std::vector<_LIST_INFO> m_resourceList;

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

    // A device with a declared restart time: RebootAfterFMU not required and a time-out given.
    static bool HasDeclaredRestartTime(const DeviceData& device);

private:
    std::unique_ptr<PjlLink> link(const DeviceData& device);
    // Sends one command on an open link; true when it was written in full.
    static bool send(PjlLink& l, const std::string& bytes);
    // Reads a fixed-length answer, once more from the start when it came short.
    static bool readFixed(PjlLink& l, char* buffer, std::uint32_t length);
    int loadPsResources(const DeviceData& device, bool forms);
    int runPclDownload(const DeviceData& device, bool macros);
    // The checks before a download: status, storage and free memory for `bytes`; 1 to go on.
    int checkBeforeDownload(const DeviceData& device, std::uint64_t bytes);
    // Closes a multi-job that a stopped run left open.
    void endMultiJob(const DeviceData& device);
    // The waits after a removal; `kind` 0 macros, 1 one font, 2 several fonts, 3 PostScript.
    int waitAfterRemoval(const DeviceData& device, int kind);
};

// Translates a message and shows it with the information icon.
void ShowPjlMessage(const std::wstring& text);
