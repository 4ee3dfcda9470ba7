// "Fax Options": opens after a document was printed to the fax printer and decides what becomes of
// the fax the server holds: its numbers (typed, or taken from the phonebook control), its quality,
// the fax device of the printer's port (changeable here), and Send, which runs the send progress
// window while the dialog hides; a send the server never began (refused, unanswered, or cancelled
// by the user before its start's answer) brings the dialog back with the fax kept. Whatever the
// outcome, the server is asked to delete the fax when the dialog ends (it keeps a fax that device
// jobs still refer to), once a send a cancelled start began after all was cancelled. The port's
// device is asked and set on the port's pipe on a thread of the dialog's, each exchange within
// kPortExchangeMs, and shown once answered; a new device's host name is looked up on another, within
// a bound, and the device is shown once it answered. The device engine asks the port's device (the
// network one, its host name looked up the same way first, or the attached one) on another, and the
// model and address fill in once it answered. The fax's image is fetched and uploaded on another
// thread of the dialog's, each exchange within kImageExchangeMs, and what the click began goes on
// once the server answered. A test answers it through its DialogHook.
#pragma once

#include "CFaxRcpListView.h"
#include "CoverPageInfo.h"
#include "FaxPrinter.h"
#include "NfpTempFile.h"

#include <faxcommon/CDllComObject.h>
#include <faxcommon/HelpWindow.h>
#include <faxcommon/MiboPhonebookControl.h>
#include <faxcommon/PipeRound.h>
#include <faxcommon/WindowUtil.h>

#include <plat/types.h>

#include <QDialog>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {
class LatestLookup;
}

class CFaxSendDlg;
class QAbstractButton;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class CFaxParsDlg : public faxui::CHelpWindowT<QDialog> {
public:
    static constexpr int kMaxRecipients = 15;
    static constexpr DWORD kDeleteTimeoutMs = 4000;
    // How long one exchange on the port's pipe may take.
    static constexpr std::uint32_t kPortExchangeMs = 15000;
    // How long one exchange of the fax's image with the server may take.
    static constexpr std::uint32_t kImageExchangeMs = 15000;
    // A test's bound in place of kImageExchangeMs; 0 for kImageExchangeMs.
    static void SetImageExchangeMsForTests(std::uint32_t ms);
    static constexpr wchar_t kNewNumber[] = L"000-00-00";

    CFaxParsDlg(const std::wstring& printerName, DWORD faxId, bool notifyOnDelivery, const wchar_t* recipients);
    ~CFaxParsDlg() override;
    // The end of the dialog: the user ended it, so it runs no more.
    void done(int result) override;

    // The device account the send uses ("name" or "domain\name").
    void SetCredentials(const wchar_t* userName, const wchar_t* password, bool groupAccount);
    // Runs the dialog (or its hook): 1 (IDOK) after Send, 2 (IDCANCEL) otherwise. The fax is
    // deleted on the server afterwards.
    int DoModal(QWidget* parent = nullptr);

    // What the user does in the dialog.
    void OnAdd();
    void OnRemove();
    void OnAddFromPhonebook();
    void OnChangePort();
    void OnSend();
    void OnClose();
    void OnPreview();
    void OnAdvancedCover();

    CFaxRcpListView* RecipientList() const { return list_; }
    // The cover page as last read from the fields or taken from the style dialog.
    const CoverPageInfo& CoverPage() const { return cover_; }
    const std::wstring& UserName() const { return userName_; }
    const std::wstring& Password() const { return password_; }
    bool GroupAccount() const { return groupAccount_; }
    DWORD FaxId() const { return faxId_; }
    QWidget* PhonebookHost() const { return container_; }
    // The phonebook control's library: MiboPhonebook.so beside this library, or a test's.
    static std::filesystem::path PhonebookLibrary();
    static void SetPhonebookLibraryForTests(const std::filesystem::path& library);
    // The port monitor's library of "Change ...": Portwarden.so beside this library, else as the
    // program finds it, or a test's.
    static std::filesystem::path PortMonitorLibrary();
    static void SetPortMonitorLibraryForTests(const std::filesystem::path& library);
    // How long the look-up of a new device's host name may take.
    static constexpr std::uint32_t kLookupBoundMs = 5000;
    // Whether an exchange on the port's pipe is in flight or its answer waits to be taken.
    bool AskingPort() const { return port_->Busy(); }
    // Whether an exchange of the fax's image is in flight or its answer waits to be taken.
    bool AskingImage() const { return image_->Busy(); }
    // Whether the port's device is being asked (its host name looked up, or the device engine's
    // question in flight or its answer not yet taken).
    bool AskingDevice() const { return lookingUpDevice_ || device_->Busy(); }

private:
    // What the port's pipe is asked, by the kind of its exchange.
    enum PortAsk { GetPortInfo = 1, GetPortInfo2, SetPortInfo, SetPortInfo2 };
    // What the fax's image is fetched for, or its upload.
    enum ImageAsk { ImageForPreview = 1, ImageForSend, ImageForCover, ImageUpload };

    void OnInitDialog();
    // Asks the port for its device; the device is shown once it answered.
    void ShowFaxMachine();
    // The port's device, network or local, asked of the device engine; shown once it answered.
    void ShowPortDevice(bool network);
    // Starts the device engine's question about the port's device: the network one at that numeric
    // address (none: its name was not found), or the local one.
    void AskDevice(bool network, const std::wstring& asked);
    // The device engine's answer, on the dialog's thread.
    void OnDeviceAnswered();
    // Starts an exchange on the port's pipe.
    bool AskPort(PortAsk ask, std::uint32_t command, DWORD id, const std::wstring& text = {});
    // The port's answer, on the dialog's thread.
    void OnPortAnswered();
    // The device the port dialog chose, once its address is known to resolve (or not).
    void ShowChosenDevice(bool resolves);
    // The look-up's answer, on the dialog's thread.
    void OnLookedUp();
    void UpdateControls();
    void OnEndEditNumber(const LvEditNotify& n);
    void OnAddressBookChoice(bool outlook);
    // The cover fields into the record: whether any of the four texts is set.
    bool ReadCoverFields(CoverPageInfo& info) const;
    void SetCoverFields(const CoverPageInfo& info);
    // The focus left a cover field for a control outside the cover page: "Use cover page" follows
    // the texts.
    void OnCoverFieldKillFocus(QWidget* now);
    bool IsCoverControl(const QWidget* w) const;
    // Starts the fetch of the fax's image into imageFile_, for what the kind says.
    bool AskImage(ImageAsk ask, bool secure);
    // The image's answer, on the dialog's thread: what its click began goes on.
    void OnImageAnswered();
    // Brings the cover page of the fetched image (fetch result `fetched`) up to date: whether it
    // changed and whether it now starts with a cover page.
    HRESULT PrepareFaxImage(const std::filesystem::path& file, HRESULT fetched, bool hadCover, bool& changed,
                            bool& coverWanted);
    // Starts the upload of the file's image; a failure when none was started.
    HRESULT PutFaxImage(const std::filesystem::path& file, bool cover);
    // Hands the upload's request to the image's thread; false when it could not start.
    bool StartUpload(std::string request);
    // The upload's answer: the plain form asked next, or the send goes on.
    void OnUploaded(const faxpipe::PipeRound::Exchange& done);
    // The send once the image is ready: the failure told (a server that did not answer named as
    // such), or the send window run.
    void ContinueSend(HRESULT hr, bool unanswered = false);
    void OpenCoverStyle(QSize page);
    void DeleteFax();

    FaxPrinterInfo printer_;
    std::wstring printerName_;
    std::wstring address_;
    std::wstring community_;
    bool notify_;
    DWORD faxId_;
    wchar_t recipients_[750] = {};
    std::wstring userName_, password_;
    bool groupAccount_ = false;
    CoverPageInfo cover_;
    bool coverDialogOpen_ = false;
    QMetaObject::Connection focusWatch_;
    bool ended_ = false;
    bool reopened_ = false; // shown again after a send that never began, its loop to run again
    // The chosen device's texts, shown once its name answered.
    std::wstring chosenDescription_, chosenLocation_;
    // What the port is being told or was told: the chosen address and community; the device the
    // port said it has is a network one.
    std::wstring choosingAddress_, choosingCommunity_, choosingDescription_, choosingLocation_;
    bool portNetwork_ = false;
    // The look-up's last answer (with its first IPv4 address), handed over under its lock.
    std::mutex answerLock_;
    std::string answeredName_;
    bool answeredResolves_ = false;
    std::wstring answeredIPv4_;
    // The port's device: its host name looked up for the question; what the question in flight
    // tells, filled on its thread and read once taken; the address it was asked for.
    struct DeviceAnswer;
    bool lookingUpDevice_ = false;
    std::shared_ptr<DeviceAnswer> deviceAnswer_;
    std::wstring deviceAddress_;
    faxui::CMessageChannel messages_;
    std::unique_ptr<plat::LatestLookup> lookup_;
    std::unique_ptr<faxpipe::PipeRound> port_;
    std::unique_ptr<faxpipe::PipeRound> image_;
    std::unique_ptr<faxpipe::PipeRound> device_;
    // The file the image being fetched goes to; the plain form of the upload in flight.
    std::unique_ptr<NfpTempFile> imageFile_;
    std::string plainUpload_;

    QLabel* model_;
    QLabel* addressText_;
    QPushButton* change_;
    QCheckBox* notifyBox_;
    QWidget* container_;
    QRadioButton* windowsBook_;
    QRadioButton* outlookBook_;
    QPushButton* fromPhonebook_;
    CFaxRcpListView* list_;
    QPushButton* add_;
    QPushButton* remove_;
    QRadioButton* fine_;
    QRadioButton* standard_;
    QCheckBox* useCover_;
    QLineEdit* from_;
    QLineEdit* to_;
    QLineEdit* subject_;
    QPlainTextEdit* message_;
    QDateTimeEdit* date_;
    QPushButton* advanced_;
    QPushButton* preview_;
    QPushButton* send_;
    QPushButton* close_;
    CDllComObject phonebook_;
};
