// The paper trays of a printer: for a network printer read from its Printer MIB input table
// (prtInputTable, 1.3.6.1.2.1.43.8.2.1) into six rows; for a USB printer only the count is kept.
#pragma once

#include <array>
#include <cstdint>
#include <string>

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
    // Walks one column with get-next requests into the rows; 0 when a value fails its test.
    int walkColumn(int column, Field field, const wchar_t* name);

    std::wstring m_szAgentAddress;
    std::wstring m_szCommunity;
    int m_bTraySupported = 0;
    int m_nTrayCount = 0;
    std::array<PaperTrayInfo, kRows> m_trays{};
    std::uint8_t m_byPortKind = 0;
};
