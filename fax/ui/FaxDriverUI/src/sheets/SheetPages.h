// The driver's property sheets: the context the document sheet's pages share, and the pages.
#pragma once

#include <faxdriverui/PropertySheets.h>

#include <faxcommon/HelpWindow.h>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace faxdrv {

inline constexpr int IDS_TITLE_LAYOUT = 24650;
inline constexpr int IDS_TITLE_FAX_RECIPIENTS = 24624;
inline constexpr int IDS_TITLE_ADVANCED = 24602;
inline constexpr int IDS_VERSION = 24641;
inline constexpr int IDS_LEGAL_NOTICE = 24642;
inline constexpr int IDD_ABOUT = 101;
inline constexpr int IDD_LAYOUT = 102;
inline constexpr int IDD_FAX_NUMBERS = 240;
inline constexpr int IDD_CREDENTIALS = 239;
inline constexpr int IDS_CUE_PASSWORD = 24605;
inline constexpr int IDS_CUE_CONFIRM = 24606;
inline constexpr int IDS_BAD_PASSWORD = 24608;
inline constexpr int IDS_ACCOUNTING = 24610;
inline constexpr int IDS_ID_ONLY = 24611;
inline constexpr int IDS_BAD_ACCOUNT = 24612;
inline constexpr int IDS_ERROR = 24625;

// The help page of every page of the sheets.
inline constexpr wchar_t kTopicPrintingPreferences[] = L"printing_preferences.htm";
// A page with its help on F1.
using CHelpPage = faxui::CHelpWindowT<PropertyPage>;

// Whether a user ID ("domain\user" or "user") or a password keeps to the device's rules.
bool CheckCredentialText(const std::wstring& text, bool isUserName);

struct PropertySheetContext {
    HANDLE hComPropSheet = nullptr;
    PFNCOMPROPSHEET pfnComPropSheet = nullptr;
    HANDLE groupPage = nullptr;
    std::uint32_t applied = 0;
    FaxDevMode devMode{};
    bool portConfigured = false;
    std::wstring printerName;
    // Reports the page's result OK to the host and marks the sheet applied.
    void SetResultOk();
};

// Whether the printer's fax port is set to a network device with an address, asked on the port's
// pipe within a bound.
bool QueryPortConfigured(HANDLE hPrinter);
// The time the port's pipe is given to answer, its connection included.
inline constexpr DWORD kPortQueryTimeoutMs = 2000;

// Paper size and orientation.
class CLayoutDlg : public CHelpPage {
public:
    explicit CLayoutDlg(PropertySheetContext* context);
    QString Title() const override;
    void OnApply() override;

private:
    void Load();
    void Save();
    PropertySheetContext* context_;
    QComboBox* paper_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    bool notify_ = false;
};

// The job account the device accepts the job with, kept in the device mode when the page is left
// with valid input.
class CCredentialsDlg : public CHelpPage {
public:
    explicit CCredentialsDlg(PropertySheetContext* context);
    QString Title() const override;
    bool OnKillActive() override;
    void OnApply() override;

private:
    void Load();
    void Save();
    void ApplyAccountingType();
    PropertySheetContext* context_;
    QComboBox* type_;
    QRadioButton* user_;
    QRadioButton* group_;
    QLabel* userLabel_;
    QLineEdit* account_;
    QWidget* passwordRows_;
    QLineEdit* password_;
    QLineEdit* confirm_;
    QString accountLabel_;
};

// The product, its version and legal notice.
class CAboutDlg : public CHelpPage {
public:
    explicit CAboutDlg(PropertySheetContext* context);
    QString Title() const override;
    void OnApply() override;

private:
    PropertySheetContext* context_;
};

} // namespace faxdrv
