// The troubleshooting server's answer: a list of status elements and general-message tags with the
// page that explains each, looked up for the current error.
#pragma once

#include <array>
#include <string>

#include "plat/xml.h"

class CWebTSXMLParser {
public:
    static constexpr int kEntries = 512;
    static constexpr std::size_t kTextLength = 256;

    // One entry: the status element, the general element and the address.
    struct Entry {
        std::wstring element;
        std::wstring generalElement;
        std::wstring url;
    };

    // Loads the answer file and fills the table; 1, or 0 (an unreadable answer or "ERROR").
    int LoadTSInfo(const std::wstring& file);
    // Fills the table again from the loaded document; 1 unless the file name is empty.
    int RebuildTable(const std::wstring& file);
    // The address of the first entry of the general element, else of the status element; none
    // (empty) when neither matches.
    std::wstring FindURL(const std::wstring& statusElement, const std::wstring& generalElement) const;
    int GetInitializedXML() const { return m_bInitialized; }
    int GetEntryCount() const { return m_nCount; }
    const Entry& GetEntry(int i) const { return m_entries[static_cast<std::size_t>(i)]; }

private:
    // Parses the file and selects the response's children; 1 when it has any.
    int InitializeWebTSInfo(const std::wstring& file);
    // The entries of the loaded document's children, in order.
    void ReadEntries();

    plat::xml::DocPtr m_pTSXMLDom;
    std::array<Entry, kEntries> m_entries{};
    int m_nCount = 0;
    int m_bInitialized = 0;
};
