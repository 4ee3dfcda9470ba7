// One parsed status-monitor document: the entries of its "Status" section ready to match, and the
// document itself for the readers of its other sections.
#pragma once

#include <plat/xml.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace QVR::DeviceIO {

// One entry of the "Status" section.
struct StatusEntry {
    std::wstring name;            // element name: the message key without "GeneralMSG"
    std::uint8_t pattern[8] = {}; // from the "Status" child
    std::uint8_t mask[8] = {};    // from the "Mask" child
    bool hasMask = false;
    bool hasString = false;
    std::wstring string; // "STRING"
    bool hasGeneralMsg = false;
    std::wstring generalMsg;    // "GeneralMSG"
    bool showTonerLevel = true; // "SHOWTONERLEVEL" is not exactly "FALSE"
    bool lowTonerStatus = true; // "LOWTONERSTATUS" is not exactly "FALSE"
};

class StatusMonitorDocument {
public:
    // When a file was last seen: its size and modification time.
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written{};
        bool operator==(const Stamp&) const = default;
    };

    // Parses document bytes; null when they are not a well-formed document.
    static std::shared_ptr<const StatusMonitorDocument> Parse(std::string_view bytes);
    // Reads and parses a file; null when it is missing or does not parse. `stamp` gets the file's
    // stamp as read.
    static std::shared_ptr<const StatusMonitorDocument> Load(const std::filesystem::path& file, Stamp& stamp);
    // The present stamp of a file.
    static Stamp StampOf(const std::filesystem::path& file);

    // The first entry that matches the 8 status bytes; null when none does.
    const StatusEntry* FindMatch(const std::uint8_t* statusBytes) const;

    bool HasStatusSection() const { return m_hasStatus; }
    bool HasGeneralMsgSection() const { return m_hasGeneralMsg; }
    const std::vector<StatusEntry>& Entries() const { return m_entries; }
    xmlDoc* Document() const { return m_doc.get(); }

private:
    StatusMonitorDocument() = default;
    void ReadEntries();

    plat::xml::DocPtr m_doc;
    bool m_hasStatus = false;
    bool m_hasGeneralMsg = false;
    std::vector<StatusEntry> m_entries;
};

} // namespace QVR::DeviceIO
