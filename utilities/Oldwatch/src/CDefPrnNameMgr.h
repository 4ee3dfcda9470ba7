// The spooler's printers of the models installed for the manager, and which of them is the
// default; the default is kept in the product key's "Default" value. One instance, gDefPrnMgr.
// Every operation holds the program's one lock.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "PrinterInfoManager.h"

namespace oldwatch {

class CDefPrnNameMgr {
public:
    // The most printers of one model asked for.
    static constexpr std::size_t kPrintersPerModel = 50;

    CDefPrnNameMgr() = default;
    virtual ~CDefPrnNameMgr() = default;

    void SetRegistryKey(const std::wstring& path);
    void LoadUnsupportedModelList();
    int LoadLastPrintModel();
    // Rebuilds the lists from the printer information and chooses the default; the program ends
    // when the product key is missing.
    void Refresh();
    std::size_t GetSizeOfPrinter() const;
    int IsValid() const;
    std::wstring GetDefaultPrinterName() const;
    std::wstring GetDefaultModelName() const;
    std::wstring GetDefaultPortName() const;
    std::wstring GetDefaultDriverName() const;
    void SelectByIndex(std::size_t index);
    int SetDefaultByPrinterName(const std::wstring& name);
    int SetDefaultByModelName(const std::wstring& model);
    int IsDefaultModel(const std::wstring& model) const;
    int HasPrinterName(const std::wstring& name) const;
    int GetBaseModelName(std::wstring& name) const;

    // The printer information the lists are built from.
    PrinterInfoManager& PrinterInfo() { return m_printerInfo; }
    std::size_t SelectedIndex() const;
    // One entry of each list.
    struct Entry {
        std::wstring printer, driver, port, model;
    };
    std::vector<Entry> Entries() const;
    const std::vector<std::wstring>& UnsupportedModels() const { return m_unsupported; }
    const std::wstring& LastPrintModel() const { return m_lastPrintModel; }

private:
    // Writes the selected printer's name as the default (and the Ossin model's last printer).
    void SaveDefault();
    bool IsUnsupportedLastModel() const;
    // The field of the selected entry; empty while none is valid.
    std::wstring Field(std::wstring Entry::*field) const;

    std::wstring m_registryKey;
    std::vector<Entry> m_entries;
    std::size_t m_selected = 0;
    int m_valid = 0;
    std::vector<std::wstring> m_unsupported;
    std::wstring m_lastPrintModel;
    PrinterInfoManager m_printerInfo;
};

extern CDefPrnNameMgr gDefPrnMgr;

} // namespace oldwatch
