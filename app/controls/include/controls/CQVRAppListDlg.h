// The application-list dialog, opened with the application list XML; after OK its result text is
// the list as it then stands.
#pragma once

#include <QDialog>

#include <string>

class CQVRAppListDlg : public QDialog {
public:
    static constexpr int IDD = 352;

    CQVRAppListDlg(const std::wstring& listXml, QWidget* parent);

    // Runs the dialog (or its test hook): 1 on OK, 2 on Cancel.
    int DoModal();
    // The list XML after OK; empty until then.
    const std::wstring& GetResultText() const { return result_; }
    // The list as edited so far (a test hook may change it).
    std::wstring& ListXml() { return list_; }

private:
    std::wstring list_;
    std::wstring result_;
};
