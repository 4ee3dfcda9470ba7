// The options dialog: whether the printing status message shows and whether the job monitor starts
// when a job is kept in the printer, written into every model's key that has the values and into
// the product key. Modeless; when it goes it tells the main window (message 1224).
#pragma once

#include <QDialog>

#include <string>

#include "plat/msgwindow.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace oldwatch {

class SMgrOptDlg : public QDialog {
public:
    static constexpr int kIdd = 152;
    static constexpr int kIdShow = 1001;
    static constexpr int kIdJobMonitor = 1006;
    static constexpr int kIdGroup = 1007;

    explicit SMgrOptDlg(plat::HWND frame);
    ~SMgrOptDlg() override;

    // Lays the dialog out in the manager's language and shows it.
    void Open();
    // The texts, the direction, the two options and the layout.
    void OnInitDialog();
    // Saves and goes; stays (and says so) when a key cannot be written.
    void OnOK();
    // Goes without saving.
    void OnCancel();
    // Writes the two options into the models' keys and the product key; false at the first key
    // that cannot be written.
    static bool SaveOptions(const std::wstring& productKey, bool show, bool jobMonitor);
    // Whether the language code lays dialogs out right to left.
    static bool IsRightToLeftCode(const std::wstring& code);

    QCheckBox* ShowCheck() const { return m_show; }
    QCheckBox* JobMonitorCheck() const { return m_jobMonitor; }
    QGroupBox* Group() const { return m_group; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    bool Initialized() const { return m_initialized; }

private:
    // A text of the manager's table in place of the control's own.
    void ApplyText(QWidget* control, const wchar_t* key);
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    plat::HWND m_frame;
    QGroupBox* m_group = nullptr;
    QCheckBox* m_show = nullptr;
    QCheckBox* m_jobMonitor = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_initialized = false;
};

} // namespace oldwatch
