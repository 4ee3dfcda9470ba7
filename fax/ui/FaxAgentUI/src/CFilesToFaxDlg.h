// The "Send by Fax" dialog: the documents to fax (added by the file dialog or dropped, removed by
// selection), the fax printer, and Start, which hands the documents to the fax user object to print
// as one fax job.
#pragma once

#include "FileListView.h"
#include "PrinterComboBox.h"

#include <faxagent/IFaxAgent.h>
#include <faxagentui/IFaxAgentUI.h>
#include <faxcommon/HelpWindow.h>
#include <faxcommon/Localizer.h>

#include <QDialog>
#include <QPushButton>

#include <string>
#include <vector>

namespace faxagentui {

// The dialog's end codes: Start (IDOK), Close and the close box (IDCANCEL).
inline constexpr int kEndStart = 1;
inline constexpr int kEndClose = 208;
inline constexpr int kEndCancel = 2;

inline constexpr wchar_t kTopicSendByFax[] = L"overview.htm";

class CFilesToFaxDlgBase : public QDialog {
public:
    using QDialog::QDialog;
};

class CFilesToFaxDlg : public faxui::CHelpWindowT<CFilesToFaxDlgBase> {
public:
    CFilesToFaxDlg();
    ~CFilesToFaxDlg() override;

    void SetFlags(ULONG flags) { flags_ = flags & 7; }
    ULONG Flags() const { return flags_; }
    void AddInitialFile(std::wstring path) { initialFiles_.push_back(std::move(path)); }
    const std::vector<std::wstring>& InitialFiles() const { return initialFiles_; }
    void SetPreselectedPrinter(std::wstring name) { printerName_ = std::move(name); }
    bool HasFaxAgent() const { return agent_ != nullptr; }

    // Builds the window's state from the settings (before it is shown).
    void Initialize();
    // Runs it modally (or through its test hook): the end code.
    int RunModal(QWidget* parent = nullptr);

    void UpdateButtons();
    void OnAddFile();
    void OnRemoveFile();
    void OnStart();

    CFileListViewCtrl* FileList() { return list_; }
    CFaxPrinterComboBox* PrinterBox() { return printers_; }
    QPushButton* AddButton() { return add_; }
    QPushButton* RemoveButton() { return remove_; }
    QPushButton* StartButton() { return start_; }
    QPushButton* CloseButton() { return close_; }
    QPushButton* HelpButton() { return help_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    std::wstring text(int id) const;
    void showError(const std::wstring& message);

    faxloc::ModuleLocalizerType localizer_;
    plat::com::ComPtr<IFaxAgent> agent_;
    std::vector<std::wstring> initialFiles_;
    std::wstring printerName_;
    ULONG flags_ = 0;
    bool initialized_ = false;
    CFileListViewCtrl* list_;
    CFaxPrinterComboBox* printers_;
    QPushButton *add_, *remove_, *start_, *close_, *help_;
};

} // namespace faxagentui
