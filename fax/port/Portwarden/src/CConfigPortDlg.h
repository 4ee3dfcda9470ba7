// "Setup port": the port's name, a local or a network device with its host name or address, and
// the SNMP community. Shown by the monitor UI and the port dialog exports; a test answers it
// through its DialogHook.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QRadioButton;

class CConfigPortDlg : public QDialog {
public:
    CConfigPortDlg(bool portNameEditable, bool network, const std::wstring& deviceText, bool communityAllowed,
                   const std::wstring& community, const std::wstring& portName);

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
    // The community the dialog holds now (empty with Local chosen), as a Cancel leaves it.
    std::wstring HeldCommunity() const { return network_ ? community_ : std::wstring(); }

    // What the user sets in the dialog's controls.
    void SetPortName(const std::wstring& name);
    void SelectNetwork(bool network);
    void SetDeviceText(const std::wstring& text);
    void SetCommunity(const std::wstring& community) { community_ = community; }

    // OK: takes the device text (empty for a local device) and the port name, and closes.
    void accept() override;

private:
    void OnLocalNetwork();

    bool portNameEditable_;
    bool network_;
    bool communityAllowed_;
    std::wstring deviceText_, community_, portName_, description_, location_, deviceId_;
    QLineEdit* portEdit_;
    QRadioButton* local_;
    QRadioButton* networkButton_;
    QLineEdit* deviceEdit_;
};
