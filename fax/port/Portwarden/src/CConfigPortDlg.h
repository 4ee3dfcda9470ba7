// "Setup port": the port's name, a local or a network device with its host name or address, and
// the SNMP community; the network device browser picks a device and edits the community. OK takes a
// network device only when its name resolves. Shown by the monitor UI and the port dialog exports;
// a test answers it through its DialogHook. Controls are named by their ids.
#pragma once

#include <faxcommon/HelpWindow.h>
#include <faxcommon/Localizer.h>

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;
class QRadioButton;

class CConfigPortDlg : public faxui::CHelpWindowT<QDialog> {
public:
    static constexpr int kDialogId = 99;
    static constexpr int kStringError = 102;
    static constexpr int kStringCannotConnect = 104;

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
    // text (empty for a local device) and the port name, and closes.
    void accept() override;
    void OnBrowse();
    void OnSetting();

private:
    void OnInitDialog();
    void OnLocalNetwork();
    std::wstring Text(int id, const wchar_t* english) const;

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
};
