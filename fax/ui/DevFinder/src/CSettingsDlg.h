// The browser's settings: the SNMP read community the device search asks devices with. An empty
// field gives "public"; the text is kept as typed. A test answers it through UserHook<CSettingsDlg>.
#pragma once

#include "DevFinderText.h"

#include <faxcommon/HelpWindow.h>
#include <faxcommon/Localizer.h>

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class CSettingsDlg : public faxui::CHelpWindowT<QDialog> {
public:
    explicit CSettingsDlg(const std::wstring& community, QWidget* parent = nullptr);

    // Runs the dialog (or its hook): 1 (OK) or 2 (Cancel).
    int DoModal();
    // The community, after OK.
    std::wstring GetCommunity() const { return community_; }
    // The topic, whatever the control asking.
    void ShowHelp(int) { ShowTopic(kTopicBrowse); }

    QLineEdit* CommunityEdit() const { return edit_; }
    QLabel* Note() const { return note_; }

    void accept() override;

private:
    void OnInitDialog();

    std::wstring community_;
    faxloc::ModuleLocalizerType localizer_;
    QLineEdit* edit_;
    QLabel* note_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
