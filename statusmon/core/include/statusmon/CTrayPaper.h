// The paper trays of a printer: for a network printer read from its Printer MIB input table
// (prtInputTable, 1.3.6.1.2.1.43.8.2.1) into six rows; for a USB printer only the count is kept.
// Each column's answers go to the row of their input's index, so a tray whose values the printer
// does not give, or gives out of range, leaves only that tray's fields blank.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "statusmon/PaperTrayInfo.h"

class CTrayPaper {
public:
    static constexpr int kRows = 6;

    // The address (or, for USB, the port name) and the community are kept when 1 to 256
    // characters long.
    CTrayPaper(const std::wstring& agentAddress, const std::wstring& community, int traySupported,
               std::uint8_t portKind);
    virtual ~CTrayPaper() = default;

    void SetTrayCount(int count) { m_nTrayCount = count; }
    int GetTrayCount() const { return m_nTrayCount; }
    const std::array<PaperTrayInfo, kRows>& GetTrays() const { return m_trays; }
    // 1 when the tray table is ready, 0 when not.
    int InitializePaperTray(int count);

    int CountPaperTrays();
    int GetPaperMaxCapacity();
    int GetPaperCurrentLevel();
    int GetPaperSize();
    int GetPaperInput();
    int GetPaperFeedDimension();
    int GetPaperXFeedDimension();

private:
    enum class Field { Capacity, Level, PaperSize, TrayName, Feed, CrossFeed, Count };
    // Walks one column with get-next requests into the rows of the answers' input indexes; a
    // value that fails its test is logged and leaves its field unread.
    int walkColumn(int column, Field field, const wchar_t* name);
    // The row of an input index, taking the next one for a new index; null once six are taken.
    PaperTrayInfo* rowOf(const std::string& index);
    // The known row's index after `index` (the first one for an empty index); empty when none.
    std::string rowAfter(const std::string& index) const;

    std::wstring m_szAgentAddress;
    std::wstring m_szCommunity;
    int m_bTraySupported = 0;
    int m_nTrayCount = 0;
    std::array<PaperTrayInfo, kRows> m_trays{};
    // The input indexes ("1.2") of the rows, in the order they first answered.
    std::vector<std::string> m_rowIndexes;
    std::uint8_t m_byPortKind = 0;
};
