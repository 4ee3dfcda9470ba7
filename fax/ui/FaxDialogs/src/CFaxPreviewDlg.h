// "Fax Preview": the pages of one fax file, one at a time, scaled to fit the view; "<<", ">>" and
// the page number move between them. Send (1039) ends it for the send options dialog to send the
// fax; Close and the close box end it with IDCANCEL; Esc does nothing. The opener writes the file
// and deletes it afterwards. A test answers it through DialogHook<CFaxPreviewDlg>.
#pragma once

#include "CFaxPageImage.h"
#include "CFaxViewWnd.h"
#include "DialogLayout.h"

#include <faxcommon/HelpWindow.h>

#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class CFaxPreviewDlg : public faxui::CHelpWindowT<QDialog> {
public:
    static constexpr int kDialogId = 103;
    static constexpr int IDC_SEND = 1039;
    static constexpr int IDC_CLOSE = 1040;
    static constexpr int IDCANCEL = 2;
    static constexpr int kPageTimer = 1;
    static constexpr int kPageTimerMs = 500;

    // The file's path (cut at 259 characters) and whether Send is offered.
    CFaxPreviewDlg(const std::wstring& imagePath, bool sendAllowed);
    ~CFaxPreviewDlg() override;

    // Runs the dialog (or its hook): 1039 for Send, IDCANCEL for Close or the close box.
    int DoModal(QWidget* owner = nullptr);

    void OnNextPage();
    void OnPrevPage();
    // A tick of a timer: the page edit's for timer 1.
    void OnPageEditTimer(int timerId);

    int PageCount() const { return pageCount_; }
    int CurrentPage() const { return currentPage_; }
    CFaxViewWnd* View() const { return view_; }
    QTimer& PageTimer() { return pageTimer_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    bool ShowPage(int page);
    void UpdateButtons();
    void OnSize();
    void SetPageEdit(int number);

    std::wstring imagePath_;
    bool sendAllowed_;
    std::unique_ptr<CFaxPageImage> image_;
    int pageCount_ = 0;
    int currentPage_ = 0;
    QFrame* frame_;
    QPushButton* send_;
    QPushButton* close_;
    QPushButton* prev_;
    QPushButton* next_;
    QPushButton* help_;
    QLineEdit* pageEdit_;
    QLabel* pageTotal_;
    QFrame* line_;
    CFaxViewWnd* view_ = nullptr;
    faxdlg::CDialogResize resize_;
    QTimer pageTimer_;
};
