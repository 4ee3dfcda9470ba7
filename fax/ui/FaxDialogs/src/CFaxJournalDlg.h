// "Fax Journal": the fax server's journal of the jobs of its fax printers, refreshed, previewed,
// sent again through the printer chosen under "Resend using", deleted, printed as a page and
// filtered by state. Requests go to the current printer's server over the fax server's pipe; the
// journal's loads, the resend's poll and the user's requests (delete, resend, a preview's image) are
// asked on a thread of the dialog's, one exchange at a time, each within kExchangeMs, and their
// answers taken on the dialog's thread. A test answers it
// through DialogHook<CFaxJournalDlg> and drives the resend poll with OnTimer.
#pragma once

#include "CJobRecsListView.h"
#include "DialogLayout.h"
#include "FaxImageFetch.h"
#include "FaxPrinter.h"

#include <faxcommon/HelpWindow.h>
#include <faxcommon/PipeRound.h>
#include <faxcommon/WindowUtil.h>

#include <plat/types.h>

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QGroupBox;
class QMenu;
class QPushButton;
class QToolBar;

// A fax printer of the printer box: its name, driver and print server (empty for this computer's).
struct FaxPrinterItem {
    std::wstring printerName;
    std::wstring driverName;
    std::wstring serverName;
};
// The scheduler's fax printers (driver "CALDER PC Fax", any case), in its order; a queue that
// cannot be read is left out.
std::vector<FaxPrinterItem> EnumFaxPrinters();
// Replaces the lister (a test's printers); an empty function restores the scheduler's.
void SetFaxPrinterLister(std::function<std::vector<FaxPrinterItem>()> lister);
// Replaces the opener of pages and documents (a test's); an empty function restores the desktop's.
void SetJournalOpener(std::function<bool(const std::filesystem::path&)> opener);

class CFaxJournalDlg : public faxui::CHelpWindowT<QDialog> {
public:
    static constexpr int kDialogId = 102;
    static constexpr int kResendTimer = 2;
    static constexpr int kResendPeriodMs = 2000;
    static constexpr DWORD kPipeTimeoutMs = 120000;
    // How long one load of the journal or one poll of a resend may take.
    static constexpr std::uint32_t kExchangeMs = 30000;
    // A test's bound in place of kExchangeMs for the dialogs made after it; 0: kExchangeMs.
    static void SetExchangeBoundForTests(std::uint32_t ms);
    // The most jobs one delete request names that the fax server takes.
    static constexpr std::size_t kMaxDeleted = 2047;
    enum Command { Refresh = 11, Preview = 12, Resend = 13, Delete = 14, PrintList = 15, Filter = 16 };

    // The printer's name (cut at 259 characters); empty for this computer's first fax printer.
    explicit CFaxJournalDlg(const std::wstring& printerName);
    ~CFaxJournalDlg() override;

    // Runs the dialog (or its hook): always IDCANCEL (2).
    int DoModal(QWidget* owner = nullptr);

    void OnCommand(int command);
    void OnTimer(int timerId);
    // The filter menu's choice, as the menu hands it back (0: dismissed).
    void ApplyFilterChoice(int itemId);
    // The item of the filter menu that is checked for the list's mask.
    int CheckedFilterItem() const;
    // Loads the journal: the reply of a finished journal task (taskId), or the server's now (0, and
    // after a resend); nothing after a failed task. Asked off the dialog's thread, after the exchange
    // in flight; the list is filled once the server answered.
    void OnJournalCompleted(std::uintptr_t taskId, std::intptr_t result, bool resendCompleted = false);
    // Whether a load of the journal is asked for or under way.
    bool Loading() const
    {
        return exchanges_->BusyWith() == static_cast<int>(Ask::Journal) || !loadWanted_.empty();
    }
    // Whether an exchange with the server is under way or waits to start.
    bool Exchanging() const { return exchanges_->Busy() || !actions_.empty() || !loadWanted_.empty(); }
    // The menu the filter button shows, localised, with the current choice checked.
    QMenu* MakeFilterMenu();
    // Whether the command's button is enabled.
    bool CommandEnabled(int command) const;

    CJobRecsListView* List() const { return list_; }
    // What the window says of its last load: empty once the journal was read.
    QString StatusText() const;
    // Whether the rows shown are from an earlier load than the last one, which failed.
    bool RowsNotCurrent() const { return rowsNotCurrent_; }
    QComboBox* PrinterBox() const { return printers_; }
    QAction* Action(int command) const;
    std::uint32_t ResendState() const { return resendState_; }
    const std::wstring& CurrentPrinter() const { return printerName_; }
    QTimer& ResendTimer() { return resendTimer_; }

    // Hook for the filter menu's run: the chosen item id, 0 when dismissed.
    static void SetFilterMenuHook(std::function<int(QMenu&)> hook);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Ask { Journal, Progress, Delete, ResendStart, Image };
    // A user's request and what its answer needs.
    struct UserRequest {
        Ask ask = Ask::Delete;
        std::wstring server;
        std::string request;
        bool large = false;
        std::filesystem::path folder; // a preview's own folder
        bool secure = true;           // a preview's image in the secure form
        bool received = false;        // a preview of a received fax
    };

    void OnInitDialog();
    // Hands the request to the exchange thread; false while another is in flight.
    bool Exchange(Ask ask, std::string request, bool large);
    // Asks the user's request after the exchange in flight.
    void Request(UserRequest action);
    // Starts what waits, when no exchange is in flight: the user's requests in order, then a load.
    void StartNext();
    // The exchange's end, on the dialog's thread: its answer is taken, then what was asked for
    // meanwhile starts.
    void OnExchangeDone();
    void OnActionDone(UserRequest& action, HRESULT hr, std::string& reply);
    void ShowPreview(const UserRequest& action, HRESULT hr, const std::string& reply);
    // The dialog's end: requests not answered are dropped with their folders and credentials.
    void DropActions();
    void OnResendProgress(HRESULT hr, const std::string& reply);
    void UpdateCommandStates();
    bool GetSelectedEntry(JournalEntry& entry) const;
    void OnPreview();
    void OnResend();
    void OnDelete();
    void OnPrintList();
    void OnFilter();
    void OnPrinterChanged();
    void FillFaxPrinters();
    void ReadPrinterDetails();
    void UpdateCursor();
    void ContextMenu(const QPoint& at);
    std::wstring PortName() const;

    std::wstring printerName_;
    FaxPrinterInfo details_;
    std::uint32_t resendState_ = 0;
    std::uint32_t resendTask_ = 0;
    QToolBar* toolbar_;
    CJobRecsListView* list_;
    QLabel* status_;
    bool rowsNotCurrent_ = false;
    // The end of a load: the rows are current, or the window says why they could not be read and
    // marks the rows still shown.
    void ShowLoad(HRESULT hr, bool parsed, const faxpipe::ExchangeEnd& end = {});
    QGroupBox* resendBox_;
    QComboBox* printers_;
    QPushButton* help_;
    QPushButton* close_;
    std::vector<FaxPrinterItem> items_;
    faxdlg::CDialogResize resize_;
    QTimer resendTimer_;
    bool initialised_ = false;
    std::wstring askedOf_;    // the server and port of the load in flight
    std::string loadWanted_;  // a load asked for while another exchange was in flight
    std::deque<UserRequest> actions_; // the user's requests asked while another exchange was in flight
    UserRequest current_;             // the user's request in flight
    bool ended_ = false;      // the dialog has ended: answers still on their way are dropped
    faxui::CMessageChannel messages_;
    // Last: stopped and joined before the rest goes.
    std::unique_ptr<faxpipe::PipeRound> exchanges_;
};
