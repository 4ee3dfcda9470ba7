// The detail groups that fill one dynamic table each: the paper table, the tray-order table and
// the supplies table share one load with per-kind differences.
#pragma once

#include "DetailGroup.h"

namespace QVR::DetailInfo {

class TableGroup : public DetailGroup {
public:
    enum class Kind { Paper, TrayOrder, Supplies };
    // The largest number of tray or paper rows one load keeps.
    static constexpr int kMaxRows = 7;

    TableGroup(Kind kind, const wchar_t* name, const wchar_t* section);
    int InitGroup(ISubgrpMgr* manager) override;
    // "GROUP_LOAD" loads the table; any other event: 0.
    int OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                wchar_t* result) override;

protected:
    // The table load; 1, or 0 when it stopped (device not answering, supplies of an offline device).
    int LoadTable();

private:
    Kind kind_;
    const wchar_t* name_;
    const wchar_t* section_;
};

// The paper table (section "PaperDetails"), used by the home screen.
class PaperInfo : public TableGroup {
public:
    PaperInfo() : TableGroup(Kind::Paper, L"PaperInfo", L"PaperDetails") {}
    int OnGroupLoad(const wchar_t* data, wchar_t* result);
};

// The trays in the device's order (section "PrinterInfo_Order").
class printinfo_order : public TableGroup {
public:
    printinfo_order() : TableGroup(Kind::TrayOrder, L"PrinterInfo_Order", L"PrinterInfo_Order") {}
    int OnGroupLoad(const wchar_t* data, wchar_t* result);
};

// The supplies (section "SuppliersInfo").
class SupliersInfo : public TableGroup {
public:
    SupliersInfo() : TableGroup(Kind::Supplies, L"SuppliersInfo", L"SuppliersInfo") {}
    int OnGroupLoad(const wchar_t* data, wchar_t* result);
};

} // namespace QVR::DetailInfo
