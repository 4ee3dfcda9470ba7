// The status engine's tables of the device's status-monitor document: status entries with their
// 64-bit codes and masks, general messages, paper sizes, the tray order and the help map's default
// pages. A read builds new tables and swaps them in under the object's lock, so look-ups on other
// threads never see a half-built table; look-ups hand out copies.
#pragma once

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

// One status entry of the document.
struct StatusEntry {
    std::wstring key;
    std::uint64_t value = 0;
    std::uint64_t mask = 0;
    std::wstring statusString;
    std::wstring help[5];
    std::int32_t showTonerLevel = 1;
    std::int32_t lowTonerStatus = 0;
    std::wstring generalTag;
    std::wstring standardCode;
    std::int32_t ignorePrintingStatus = 0;
};

// One general message: its key and its English text.
struct GeneralMessageEntry {
    std::wstring key;
    std::wstring text;
};

// One paper size: element name, NAME, SNMPCODE, USBCODE, COMPARE, FEEDDIR, XFEEDDIR.
struct PaperSizeEntry {
    std::wstring elementName;
    std::wstring name;
    std::wstring snmpCode;
    std::wstring usbCode;
    std::wstring compare;
    std::wstring feedDir;
    std::wstring xFeedDir;
};

// One tray of the tray order: element name and NAME.
struct TrayOrderEntry {
    std::wstring elementName;
    std::wstring name;
};

class CParser {
public:
    CParser() = default;
    virtual ~CParser() = default;
    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    void SetXmlFilePath(const std::wstring& path);
    // Reads the document and the help map beside the program and replaces the tables; 1, or 0
    // (the tables kept as they were) when the document cannot be loaded.
    int ReadXMLFile(int universalDriver, int userGuideInstalled);
    // Empties the status list, general messages, paper sizes and tray order.
    void ClearStatusList();

    // The key of the first entry whose value and mask match the status (read as one big-endian
    // number, given as its low and high halves); none when no entry matches.
    std::optional<std::wstring> FindStatusCode(std::uint32_t low, std::uint32_t high) const;
    std::optional<std::wstring> GetStatusString(const std::wstring& key) const;
    std::optional<std::wstring> GetGeneralTagStr(const std::wstring& key) const;
    std::optional<std::wstring> GetStandardCode(const std::wstring& key) const;
    int GetShowTonerLevel(const std::wstring& key) const;
    int GetLowTonerStatus(const std::wstring& key) const;
    int GetIgnorePrintingStatus(const std::wstring& key) const;
    // The help page of the index (0 to 4); "Offline" has built-in pages when no entry has it.
    std::optional<std::wstring> GetHelpPage(const std::wstring& key, int index) const;
    // The default pages of the class: 1 information, 2 warning, 4 error; else none.
    std::vector<std::wstring> GetDefaultHelpPages(int statusClass) const;
    std::optional<std::wstring> GetGeneralMessage(const std::wstring& key) const;
    // The display text of a paper code; `code` becomes "custom_" for a custom size.
    std::wstring GetPaperSize(std::wstring& code, int asIs, const std::wstring* feed,
                              const std::wstring* crossFeed) const;
    // NAME of the first paper whose USBCODE is the number; 1, or 0 when none is.
    int GetPaperNameByNumber(int number, std::wstring& name) const;
    // NAME of the tray at that position of the tray order; empty past its end.
    std::wstring GetTrayOrderName(int index) const;
    int GetTrayOrderCount() const;
    int HasTrayPaperSensor() const;
    int HasGeneralMessages() const;
    // The document's toner-ordering address (empty when it gave none, or one of 512 characters).
    std::wstring GetTonerOrderAddress() const;
    // 1 when status messages go by status key: the help map is then keyed by status key too.
    void SetHelpKeyFlag(int flag);
    // The program's folder.
    std::wstring GetModuleFolder() const;

    // A copy of the status list, for tests and tools.
    std::vector<StatusEntry> StatusList() const;
    std::vector<PaperSizeEntry> PaperSizes() const;
    std::vector<GeneralMessageEntry> GeneralMessages() const;

private:
    // Everything one read produces.
    struct Tables {
        std::vector<StatusEntry> status;
        std::vector<GeneralMessageEntry> general;
        std::vector<PaperSizeEntry> paper;
        std::vector<TrayOrderEntry> trays;
        int trayPaperSensor = 0;
        int generalMessages = 0;
        std::wstring tonerOrder;
        std::vector<std::wstring> errorPages;
        std::vector<std::wstring> warningPages;
        std::vector<std::wstring> infoPages;
    };
    // The entry of the key; null when none has it. The caller holds the lock.
    const StatusEntry* entryOf(const std::wstring& key) const;

    mutable std::shared_mutex m_lock;
    std::wstring m_strXmlFilePath;
    Tables m_tables;
    int m_bHelpKeyFlag = 0;
};
