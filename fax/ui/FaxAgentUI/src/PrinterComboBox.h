// The send dialog's printer box: one record per printer, shown with the local or the network
// printer icon; the fax printer box fills itself from the fax user object.
#pragma once

#include <QComboBox>

#include <plat/types.h>

#include <string>
#include <vector>

struct IFaxAgent;

namespace faxagentui {

struct PrinterRecord {
    std::wstring name;
    std::wstring driverName;
    std::wstring serverName;
    std::wstring portName;
    DWORD attributes = 0;
    bool canAdminister = false;
};

class CPrinterComboBoxEx : public QComboBox {
public:
    explicit CPrinterComboBoxEx(QWidget* parent = nullptr);

    // The two icons, by their theme names.
    void InitImageList();
    // The text of a printer on another server: two %s, its own name and the server's.
    void SetTextPattern(const std::wstring& pattern) { pattern_ = pattern; }
    // Reads the printer's record from the scheduler and appends it.
    void AddPrinter(const std::wstring& name);
    // The selected record; an empty one when nothing is selected.
    PrinterRecord GetSelectedPrinter() const;
    std::wstring GetSelectedPrinterName() const { return GetSelectedPrinter().name; }
    const std::vector<PrinterRecord>& Records() const { return records_; }
    // Removes every item and record.
    void ClearPrinters();

    // The item text of a record.
    static std::wstring ItemText(const PrinterRecord& record, const std::wstring& pattern);

private:
    std::vector<PrinterRecord> records_;
    std::wstring pattern_ = L"%s on %s";
    QIcon local_, network_;
};

class CFaxPrinterComboBox : public CPrinterComboBoxEx {
public:
    using CPrinterComboBoxEx::CPrinterComboBoxEx;
    // The fax printers the fax user object names, in its order; nothing without an object.
    void Fill(IFaxAgent* agent);
};

} // namespace faxagentui
