// The browser's dialog: the device's host name or address and its SNMP community, or the community
// alone. A test answers it through UserHook<CDevFinderDlg>.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

class CDevFinderDlg : public QDialog {
public:
    // With the device edit (browse) or without it (the community alone).
    CDevFinderDlg(QWidget* owner, bool withDevice, const std::wstring& device, const std::wstring& community);

    // Runs the dialog (or its hook): 1 (OK) or 2 (Cancel).
    int DoModal();
    std::wstring Device() const;
    std::wstring Community() const;
    QLineEdit* DeviceEdit() const { return device_; }
    QLineEdit* CommunityEdit() const { return community_; }

private:
    QLineEdit* device_ = nullptr;
    QLineEdit* community_;
};
