// "Fax Cover Page Style": the cover page's texts ("Basic") and look ("Advanced": style, language,
// logo) beside a preview of the page, rendered 200 ms after the last change. OK stores the choice
// as the user's defaults. A test answers it through UserHook<CCoverPageStyleDlg>.
#pragma once

#include "CoverPage.h"
#include "CoverPageInfo.h"
#include "DialogLayout.h"

#include <faxcommon/HelpWindow.h>

#include <QDialog>
#include <QImage>
#include <QTimer>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class CCoverPageStyleDlg;

// The "Basic" page: recipient, sender, date, subject and message.
class CCoverBasicDlg : public QWidget {
public:
    CCoverBasicDlg(QWidget* parent, CoverPageInfo& info, CCoverPageStyleDlg& owner);
    void Fill();

private:
    void OnChange();
    CoverPageInfo& info_;
    CCoverPageStyleDlg& owner_;
    QLineEdit *to_, *from_, *subject_;
    QDateEdit* date_;
    QPlainTextEdit* message_;
};

// The "Advanced" page: style, language and logo.
class CCoverAdvancedDlg : public QWidget {
public:
    CCoverAdvancedDlg(QWidget* parent, CoverPageInfo& info, CCoverPageStyleDlg& owner);
    void Fill();
    void OnBrowse();
    void WriteLogoControls();
    void UpdateLogoControls();
    void ReadLogoControls();

private:
    void NotifyChanged();
    CoverPageInfo& info_;
    CCoverPageStyleDlg& owner_;
    QComboBox *style_, *language_;
    QCheckBox* import_;
    QPushButton* browse_;
    QLineEdit *fileName_, *size_;
    QSpinBox* upDown_;
    QButtonGroup* positions_;
    bool writing_ = false;
};

class CCoverPageStyleDlg : public faxui::CHelpWindowT<QDialog> {
public:
    static constexpr int kDialogId = 105;
    static constexpr int kPreviewDelayMs = 200;

    explicit CCoverPageStyleDlg(const std::wstring& printerName);

    void SetCoverPageInfo(const CoverPageInfo& info) { info_ = info; }
    const CoverPageInfo& GetCoverPageInfo() const { return info_; }
    void SetPreviewPageSize(int width, int height);

    // Runs the dialog (or its hook): 1 (OK, the defaults saved) or 2.
    int DoModal(QWidget* owner = nullptr);
    // A page changed the info: the preview follows once changes rest for 200 ms.
    void OnInfoChanged();
    // The preview's render (the timer's end).
    void OnPreviewTimer();
    void accept() override;

    int Renders() const { return renders_; }
    const QImage& PreviewBitmap() const { return preview_; }
    QTimer& PreviewTimer() { return timer_; }
    CCoverAdvancedDlg* Advanced() const { return advanced_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();

    std::wstring printerName_;
    CoverPageInfo info_;
    int pageWidth_ = 1678, pageHeight_ = 2292;
    QImage preview_;
    int renders_ = 0;
    QTimer timer_;
    CCoverViewWnd* view_;
    QWidget* frame_;
    QTabWidget* tabs_;
    QCheckBox* saveDefault_;
    CCoverBasicDlg* basic_ = nullptr;
    CCoverAdvancedDlg* advanced_ = nullptr;
    faxdlg::CDialogResize resize_;
    bool initialised_ = false;
};
