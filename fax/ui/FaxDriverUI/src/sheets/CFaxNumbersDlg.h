// The recipients page: the send dialog for every job, or the preset numbers sent at once (typed or
// picked from the phonebook beside the driver), notification on delivery where the port can report
// it, and the fax journal. Every change is written into the sheet's device mode at once.
#pragma once

#include "SheetPages.h"

#include <faxcommon/CDllComObject.h>

#include <QLineEdit>

#include <filesystem>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace faxdrv {

inline constexpr int IDS_CUE_FAX_NUMBERS = 24622;
inline constexpr int kMaxPresetNumbers = 15;
inline constexpr int kPhoneTextChars = 749;

// The characters a number list's text may hold.
inline constexpr wchar_t kPhoneListChars[] = L"0123456789*#+-() ,";
// Every character of the text that may not stand in a number list as "?".
std::wstring MaskInvalidPhoneChars(std::wstring text);
// The numbers of the text: runs of commas separate them, characters equal to dropChar are dropped
// and blanks at either end of a number go; empty numbers are left out.
std::vector<std::wstring> TextToPhones(const std::wstring& text, wchar_t dropChar = L'?');
// 1 to 15 numbers, each a valid fax number (lenient form).
bool IsValidPhoneList(const std::wstring& text);

// The number edit: typed characters outside the list's set are refused (pasted text is not), and
// each such character in the text is marked with a red line under it.
class CEditPhoneT : public QLineEdit {
public:
    explicit CEditPhoneT(QWidget* parent);
    // The numbers the text holds, duplicates counted.
    int GetPhoneCount() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

class CFaxNumbersDlg : public CHelpPage {
public:
    explicit CFaxNumbersDlg(PropertySheetContext* context);
    ~CFaxNumbersDlg() override;
    QString Title() const override;
    bool OnKillActive() override;
    void OnApply() override;

    // The folder MiboPhonebook.so and FaxDialogs.so are taken from: the driver library's, or this
    // one (tests; empty: the driver's).
    static void SetLibraryFolderForTests(const std::filesystem::path& folder);
    bool HasPhonebook() const { return phonebook_.IsCreated(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum Control { All, Edit, Radios, Notify };
    void Load(Control which = All);
    void Save(Control which = All);
    void UpdateStates();
    void UpdateCounter();
    void OnEditChanged();
    void OnAddSelected();
    void OnAddressBook(bool outlook);
    void OnJournal();

    PropertySheetContext* context_;
    RORADOVURU* faxParam_;
    QRadioButton* ask_;
    QRadioButton* automatic_;
    CEditPhoneT* edit_;
    QLabel* counter_;
    QPushButton* addSelected_;
    QWidget* host_;
    QRadioButton* windowsBook_;
    QRadioButton* outlookBook_;
    QCheckBox* notifyBox_;
    QPushButton* journal_;
    CDllComObject phonebook_;
    bool notify_ = true;
};

} // namespace faxdrv
