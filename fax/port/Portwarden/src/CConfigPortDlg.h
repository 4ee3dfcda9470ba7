// "Setup port": the port's name, a local or a network device with its host name or address, and
// the SNMP community; the network device browser picks a device and edits the community. OK takes a
// network device only when its name resolves: an address text is read, a host name is looked up on
// a thread of the dialog's within kCheckBoundMs while the dialog says that it checks, and OK goes on
// once the name answered. Shown by the monitor UI and the port dialog exports; a test answers it
// through its DialogHook. Controls are named by their ids.
#pragma once

#include <faxcommon/HelpWindow.h>
#include <faxcommon/Localizer.h>
#include <faxcommon/WindowUtil.h>

#include <plat/resolve.h>

#include <QDialog>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CConfigPortDlg : public faxui::CHelpWindowT<QDialog> {
public:
    static constexpr int kDialogId = 99;
    static constexpr int kStringError = 102;
    static constexpr int kStringCannotConnect = 104;
    static constexpr int kStringChecking = 105;
    // A device name's look-up is waited for this long.
    static constexpr std::uint32_t kCheckBoundMs = 10000;
    // A test's bound in place of kCheckBoundMs; 0 for kCheckBoundMs.
    static void SetCheckBoundMsForTests(std::uint32_t ms);

    CConfigPortDlg(bool portNameEditable, bool network, const std::wstring& deviceText, bool communityAllowed,
                   const std::wstring& community, const std::wstring& portName);
    ~CConfigPortDlg() override;

    // Runs the dialog (or its hook): 1 (OK) or 2 (Cancel).
    int DoModal(QWidget* owner = nullptr);

    // After the dialog: the device text and the community when Network is chosen, else empty.
    std::wstring GetDeviceName() const;
    std::wstring GetCommunity() const;
    bool IsNetwork() const { return network_; }
    const std::wstring& PortName() const { return portName_; }
    const std::wstring& Description() const { return description_; }
    const std::wstring& Location() const { return location_; }
    const std::wstring& DeviceId() const { return deviceId_; }
    bool PortNameEditable() const { return portNameEditable_; }
    bool CommunityAllowed() const { return communityAllowed_; }
    bool SnmpUsable() const { return snmpUsable_; }
    // The community the dialog holds now (empty with Local chosen), as a Cancel leaves it.
    std::wstring HeldCommunity() const { return network_ ? community_ : std::wstring(); }

    // What the user sets in the dialog's controls.
    void SetPortName(const std::wstring& name);
    void SelectNetwork(bool network);
    void SetDeviceText(const std::wstring& text);
    void SetCommunity(const std::wstring& community) { community_ = community; }

    // OK: a network device must resolve (else message 104 and the dialog stays); takes the device
    // text (empty for a local device) and the port name, and closes. A host name's check runs off
    // the dialog's thread: OK ends the dialog once it answered.
    void accept() override;
    void reject() override;
    // A device name is being looked up for OK.
    bool Checking() const { return !checking_.empty(); }
    void OnBrowse();
    void OnSetting();

private:
    void OnInitDialog();
    void OnLocalNetwork();
    std::wstring Text(int id, const wchar_t* english) const;
    // The look-up's answer, on the dialog's thread.
    void OnChecked();
    void StopChecking();
    void RefuseDevice();
    void Finish();

    bool portNameEditable_;
    bool network_;
    bool communityAllowed_;
    bool snmpUsable_ = false;
    std::wstring deviceText_, community_, portName_, description_, location_, deviceId_;
    faxloc::CLocalizerHelperT<faxloc::PFileSelector_DotNet> localizer_;
    QLineEdit* portEdit_;
    QRadioButton* local_;
    QRadioButton* networkButton_;
    QLineEdit* deviceEdit_;
    QPushButton* browse_;
    QPushButton* setting_;
    QPushButton* ok_;
    QLabel* checkingNote_;
    // The name whose look-up OK waits for; empty when none.
    std::wstring checking_;
    std::unique_ptr<plat::LatestLookup> lookup_;
    // The look-up's last answer, handed over under the lock and announced on the channel.
    std::mutex answerLock_;
    std::wstring answeredName_;
    bool answeredFound_ = false;
    faxui::CMessageChannel messages_;
};
