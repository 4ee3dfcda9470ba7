// The browse dialog: asks the device engine to search the network, or to ask one typed address,
// lists the devices that can fax, and lets the user choose one entry or keep a typed address or
// host name. Reports from the engine's search thread reach the dialog as queued calls with copies
// of their texts. Whether a typed text is an address is told by reading it; a typed host name is
// looked up once typing pauses, on a thread of the dialog's, within a bound, and a note under the
// field says while it is looked up and when it was not found; OK waits for its answer, and Search
// asks the device at the address it answered (once it has). The device at a typed address is asked
// on a thread of the dialog's too, the answer listed once it came. A test answers it through
// UserHook<CDevFinderDlg>.
#pragma once

#include "CDevicesListView.h"
#include "DevFinderText.h"
#include "DeviceEntry.h"

#include <faxcommon/HelpWindow.h>
#include <faxcommon/Localizer.h>
#include <faxcommon/PipeRound.h>
#include <faxcommon/WindowUtil.h>
#include <faxcore/TelvoLib.h>

#include <plat/com_connection.h>
#include <plat/qtcallqueue.h>
#include <plat/resolve.h>

#include <QDialog>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

class CDevFinderDlg : public faxui::CHelpWindowT<QDialog> {
public:
    // A typed name's look-up is waited for this long.
    static constexpr std::uint32_t kLookupBoundMs = 5000;
    // A test's bound in place of kLookupBoundMs; 0 for kLookupBoundMs.
    static void SetLookupBoundMsForTests(std::uint32_t ms);

    CDevFinderDlg(const std::wstring& name, const std::wstring& community, QWidget* parent = nullptr);
    ~CDevFinderDlg() override;

    // Runs the dialog (or its hook): 1 (OK) or 2 (Cancel).
    int DoModal();

    // The results after OK.
    std::wstring GetName() const { return name_; }
    std::wstring GetCommunity() const { return community_; }
    std::wstring GetModel() const { return model_; }
    std::wstring GetLocation() const { return location_; }
    std::wstring GetDeviceId() const { return deviceId_; }
    // The chosen address's IPv4 value in network byte order; 0 when it has none.
    std::uint32_t GetChosenIPv4() const;

    // A device that answered, from a search or a typed address; the engine knows it under
    // engineKey (the address when empty).
    void AddFoundDevice(const std::wstring& address, const std::string& deviceId, const std::wstring& engineKey = {});
    void OnSearchFinished(HRESULT hr);

    bool Searching() const { return searching_; }
    // What the window says of a search that listed nothing; empty when it says nothing.
    QString SearchNote() const;
    // The device at a typed address is being asked.
    bool Querying() const { return querying_; }
    // The typed name whose look-up answered last, and whether it gave an IPv4 address.
    std::wstring LookedUpName() const { return lookedUp_; }
    bool HasEngine() const { return engine_ != nullptr; }
    const std::vector<DeviceEntry>& Entries() const { return store_; }
    CDevicesListView* Devices() const { return devices_; }
    QRadioButton* AutoRadio() const { return auto_; }
    QRadioButton* AddressRadio() const { return byAddress_; }
    QLineEdit* AddressEdit() const { return address_; }
    QLineEdit* CommunityEdit() const { return communityEdit_; }
    // The note under the address field: a typed name looked up, or not found.
    QLabel* LookupNote() const { return note_; }
    QPushButton* SearchButton() const { return search_; }
    QPushButton* StopButton() const { return stop_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    void accept() override;
    void reject() override;

    // Runs a report of the engine's thread on the dialog's thread, after the ones posted before it.
    void PostReport(std::function<void()> report);

private:
    class CControlEventHandler;

    void OnInitDialog();
    void OnSearchNow();
    void OnStopSearch();
    void UpdateButtons();
    void SetSearching(bool on);
    // Shows the text under the list (with the typed address); 0 hides it.
    void ShowSearchNote(int id, const std::wstring& typed);
    std::wstring GetChosenAddress() const;
    // Hands the name to the look-up thread; its answer comes as a report.
    void LookUp(const std::wstring& name);
    // The look-up's answer, on the dialog's thread.
    void OnLookedUp(const std::wstring& name, bool found, const std::wstring& address);
    // The look-up of the name the dialog was opened with: its device is selected once listed.
    void OnPreselectLookedUp(const std::wstring& address);
    // Asks the engine for the device at the address, on the query's thread; listed under the typed
    // text once it answered.
    void QueryTypedDevice(const std::wstring& typed, const std::wstring& address);
    void OnQueried();
    void EndQuery();
    // The note for the typed text: while its look-up runs, once it was not found, else none.
    void UpdateNote();

    std::wstring name_;
    std::wstring community_;
    std::wstring model_;
    std::wstring location_;
    std::wstring deviceId_;
    std::wstring preselect_;
    bool searching_ = false;
    plat::com::ComPtr<ITelvoManager> engine_;
    plat::com::ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
    CControlEventHandler* sink_ = nullptr;
    std::vector<DeviceEntry> store_;
    // The reports wait here under our own lock: its event only wakes the dialog.
    plat::QtCallQueue reports_;
    faxloc::ModuleLocalizerType localizer_;
    // The look-up of typed names: the name typed last, the one handed to the thread and not yet
    // answered, the one answered last with its IPv4 address, and the one Search waits for.
    QTimer* typingPause_ = nullptr;
    std::wstring asked_;
    std::wstring lookingUp_;
    std::wstring lookedUp_;
    bool lookedUpFound_ = false;
    std::wstring lookedUpAddress_;
    std::wstring searchWanted_;
    std::unique_ptr<plat::LatestLookup> lookup_;
    // The IPv4 address (dotted text) of each name whose look-up found one.
    std::map<std::wstring, std::wstring> resolved_;
    // The chosen address's IPv4 value, kept at OK.
    std::uint32_t chosenIPv4_ = 0;
    // The question to the device at a typed address, and what it lists.
    std::unique_ptr<faxpipe::PipeRound> query_;
    bool querying_ = false;
    std::wstring queryTyped_;
    std::wstring answeredNone_; // the typed device whose query listed nothing: OK stays off for it
    std::wstring queryAddress_;
    // The look-up of the name the dialog was opened with, while its answer is still wanted.
    std::unique_ptr<plat::LatestLookup> preselectLookup_;
    bool preselectPending_ = false;

    QGroupBox* group_;
    QRadioButton* auto_;
    QRadioButton* byAddress_;
    QLineEdit* address_;
    QLabel* searchNote_ = nullptr;
    QLabel* note_;
    QPushButton* search_;
    QPushButton* stop_;
    CDevicesListView* devices_;
    QPushButton* help_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* netvane_;
    QLabel* communityLabel_;
    QLineEdit* communityEdit_;
};
