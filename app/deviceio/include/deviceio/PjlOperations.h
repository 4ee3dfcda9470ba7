// The PJL inquiries, inventories, removals and maintenance, written once against a PjlLink. The
// network and USB classes give the connection of their transport, its waits and answer lengths.
#pragma once

#include "deviceio/PjlText.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class DeviceData;
class PjlLink;

class PjlOperations {
public:
    virtual ~PjlOperations() = default;

    // Inquiries.
    int CheckPSFontSystem(const DeviceData& device);
    int GetPSFontSysInfo(const DeviceData& device);
    int UpdateMemoryStatus(const DeviceData& device);
    static std::wstring InsertComma(std::uint64_t value);
    int WaitforDevice(const DeviceData& device);

    // Inventories.
    int GetFontInfo(const DeviceData& device);
    int GetMacroInfo(const DeviceData& device, std::uint16_t& enabledMacro);
    int LoadPSFontFromDevice(const DeviceData& device);
    int LoadPSFormsFromDevice(const DeviceData& device);

    // Removal and maintenance.
    int DeleteMacro(const std::set<std::uint16_t>& ids, const DeviceData& device);
    int DeleteFont(const std::set<std::uint16_t>& ids, const DeviceData& device);
    int DeletePSFormFontFromDevice(const DeviceData& device, const std::set<std::wstring>& forms,
                                   const std::set<std::wstring>& fonts);
    int DisableMacro(const DeviceData& device);
    int FormatMemory(const DeviceData& device);
    int SendTestPrintCmd(const std::string& listName, const DeviceData& device);

    // Downloads through the file-sending dialog. The outcome of a PCL add; kAddSent when every
    // chosen file went out.
    enum AddOutcome {
        kAddSent = 1,
        kAddCancelled,  // the dialog was not ended with Send
        kAddNotOpened,  // the USB device did not open
        kAddRefused,    // not ready, busy, free size unreadable or identifiers out of range
        kAddNoRoom,     // the files do not fit the free storage
        kAddFileError,  // a chosen file could not be opened
        kAddSendFailed, // a file's send failed; the files after it were not sent
    };
    // Asks for PCL macro or font files and the first identifier, checks the device and sends the
    // files, a series from the last chosen to the first as one multi-job.
    int DownloadPcl(const DeviceData& device, bool macros);
    // Sends PostScript fonts and forms, one dialog per file; a failed file may be retried. 0 when
    // refused before sending; `count` is the number of paths.
    int DownloadPSFontFormToDevice(const DeviceData& device, const std::vector<std::wstring>& paths,
                                   const std::wstring& kind, std::vector<std::wstring>& fontNames,
                                   std::vector<std::wstring>& formNames, int& count);
    // 1 and the font name when the file is an ASCII Type 1 font.
    static int ValidateFont(const std::wstring& path, char* name, std::size_t nameLength);
    // One PostScript font or form with its header and, last in a run, the closing trailer; the
    // dialog's result, 0 when the file cannot be read.
    int DownloadFontToDevice(const DeviceData& device, const std::wstring& path, const std::string& fontName,
                             int files, bool last);
    int DownloadFormToDevice(const DeviceData& device, const std::wstring& path, const std::string& formName,
                             int files, bool last);
    // Hands one file to the file-sending dialog with the modal mark set; the dialog's result.
    static int DownloadFileX(const DeviceData& device, const std::wstring& path, const std::string& header,
                             const std::optional<std::string>& trailer, bool last);

    // The file-sending dialog a download hands each file to: it sends the file with the header and
    // the trailer (UEL when none) and, for the last file, waits for the device; its result is the
    // download's. The settings engine installs its dialog here.
    using SendFileRunner =
        std::function<int(const DeviceData& device, const std::wstring& path, const std::string& header,
                          const std::optional<std::string>& trailer, bool last)>;
    static void SetSendFileRunner(SendFileRunner runner);

    // The largest PCL macro or font identifier.
    static constexpr int kMaxPclId = 32767;

    // A device with a declared restart time: RebootAfterFMU not required and a time-out given.
    static bool HasDeclaredRestartTime(const DeviceData& device);

    // The answers kept.
    std::vector<std::wstring> m_memoryStatus; // total, used, free per UpdateMemoryStatus
    int m_memoryType = 0;                     // 0 DIMM, 1 HDD
    std::wstring m_resourceVolume;            // "1:/RESOURCE", "0:/RESOURCE" or empty
    std::vector<FONT_INFO> m_fontTable;
    int m_fontCount = 0;
    std::vector<std::uint16_t> m_macroTable;
    int m_macroCount = 0;
    std::vector<_LIST_INFO> m_resourceList;

protected:
    // What differs between the transports besides the connection.
    struct Transport {
        int waitAttempts;            // connections WaitforDevice tries 3 s apart without a restart time
        std::uint32_t formatPauseMs; // the pause after an erase before the device is waited for
        std::uint32_t macroPauseMs;  // the pause between the macro inquiry and the read of its answer
        bool rereadShort;            // an answer of open length that came short is read once more
        bool reportNoFormList;       // a form inventory of the hard disk without an answer says so
        bool zeroPadSingleFontId;    // the single PCL font header writes its identifier "%.5d"
        unsigned formRetryStyle;     // the buttons and icon of the form download's Retry question
    };
    // What a download is checked for.
    enum class DownloadKind { Macro, PclFont, PostScript };
    // The time-outs a connection opens with; Keep leaves the device's own.
    enum class Profile { Standard, Memory, Keep };

    explicit PjlOperations(const Transport& transport) : transport_(transport) {}

    // An open connection to the record's device; null when it cannot be opened.
    virtual std::unique_ptr<PjlLink> openLink(const DeviceData& device, Profile profile) = 0;
    // The waits after a removal; `kind` 0 macros, 1 one font, 2 several fonts, 3 PostScript.
    virtual int waitAfterRemoval(const DeviceData& device, int kind) = 0;
    // Runs before the memory inquiry of UpdateMemoryStatus.
    virtual void beforeMemoryStatus(const DeviceData&) {}
    // Runs after an erase that went out.
    virtual void afterFormat() {}
    // The device's status and free storage before a download of `bytes`; kAddSent to go on,
    // otherwise the refusal, its message shown.
    virtual int checkBeforeDownload(const DeviceData& device, std::uint64_t bytes, DownloadKind kind) = 0;
    // The free storage in bytes for the storage kind's size in kilobytes; refuses with "Not enough
    // memory" when `bytes` do not fit.
    static int roomFor(std::uint64_t bytes, std::uint64_t freeKilobytes);

    // Sends one command on an open link; true when it was written in full.
    static bool send(PjlLink& l, const std::string& bytes);
    // Reads a fixed-length answer, once more from the start when it came short and `retry` is set.
    static bool readFixed(PjlLink& l, char* buffer, std::uint32_t length, bool retry = true);
    // Reads an answer of open length; once more when fewer than `least` bytes came and the
    // transport reads short answers again.
    std::uint32_t readVariable(PjlLink& l, unsigned char* buffer, std::uint32_t length, std::uint32_t least);
    // The PostScript file-system code of a PSFILESYS inquiry, 1 to `highest`; 0 otherwise.
    static int fileSystemCode(PjlLink& l, bool retry, char highest);
    // The free size of the DIMM (kind 1) or the hard disk; all bits set when it cannot be read.
    static std::uint64_t availableSize(PjlLink& l, int kind);
    // Closes a multi-job that a stopped run left open.
    void endMultiJob(const DeviceData& device);

    static constexpr std::uint64_t kAllBits = ~std::uint64_t(0);
    static constexpr const wchar_t* kNotResponding =
        L"Device is not responding. Please check that it is turned on and it's connection status.";

private:
    int loadPsResources(const DeviceData& device, bool forms);
    // Deletes PCL macros or fonts, one multi-job when there are several.
    int deletePcl(const std::set<std::uint16_t>& ids, const DeviceData& device, bool macros);

    Transport transport_;
};

// Translates a message and shows it with the information icon.
void ShowPjlMessage(const std::wstring& text);
