// The "Add Application" dialog: the user picks a program, chooses one of its icons, six a page,
// and names it; OK writes the icon as a bitmap file into the images folder and hands the path,
// name, new id and bitmap file to the owner. It does not touch the configuration.
#pragma once

#include <QDialog>
#include <QIcon>

#include <map>
#include <string>
#include <vector>

#include "appbox/FunctionInfo.h"

class CListBoxST;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CAddApps : public QDialog {
public:
    static constexpr int IDD = 397;
    static constexpr int kIconsPerPage = 6;
    static constexpr int kIconSide = 30;
    static constexpr int kNameLimit = 80;
    static constexpr int kPathLimit = 1024;

    explicit CAddApps(QWidget* parent = nullptr);
    ~CAddApps() override;

    // The names already taken (only the keys are used).
    void SetFunctionMap(FunctionMap names);
    // Opens the dialog anew (or runs its test hook): 1 for OK, 2 for Cancel.
    int DoModal();

    // What OK leaves for the owner.
    const std::wstring& ApplicationPath() const { return applicationPath_; }
    const std::wstring& ApplicationName() const { return applicationName_; }
    const std::wstring& EntryId() const { return entryId_; }
    const std::wstring& ImageFilePath() const { return imageFilePath_; }

    // The handlers, for the user and for test hooks.
    void OnBrowse();
    void OnOK();
    void OnIconSelChange();
    void OnNextPage();
    void OnPrevPage();

    // The controls and the pages, for test hooks.
    QLineEdit* PathEdit() const { return pathEdit_; }
    QLineEdit* NameEdit() const { return nameEdit_; }
    QListWidget* IconList() const { return iconList_; }
    QLabel* Preview() const { return preview_; }
    QPushButton* BrowseButton() const { return browse_; }
    QPushButton* NextButton() const { return next_; }
    QPushButton* PrevButton() const { return prev_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    int PageCount() const { return pageCount_; }
    int CurrentPage() const { return currentPage_; }
    const std::vector<QIcon>& AllIcons() const { return allIcons_; }
    const std::vector<QIcon>& PageIcons() const { return pageIcons_; }

private:
    // The opening steps of every DoModal.
    void OnInitDialog();
    // Every icon of the program, or the application icon when it has none.
    void CollectIcons(const std::wstring& path);
    // Draws the icon on the light grey square and writes it; false when the file was not written.
    bool IconToBitmapFile(const QIcon& icon, const std::wstring& fileName);
    // The entry's Name= as the description; false when the file has none to give.
    bool GetFileDescription(const std::wstring& path, std::wstring& description);
    // The name field from the description, else the file title.
    void FillNameFromVersion(const std::wstring& path, const std::wstring& fileTitle);
    // Shows the icons of the current page and the first of them.
    void FillPage();
    void ApplyLayout();
    void LocalizeTexts();
    void MirrorForRightToLeft();
    void SetBoldFonts();
    // Shows the refusal and gives the name field the focus when asked.
    void Refuse(const std::wstring& text, bool focusName);

    std::map<std::wstring, int, FunctionKeyLess> knownNames_;
    std::vector<QIcon> allIcons_;
    std::vector<QIcon> pageIcons_;
    int pageCount_ = 1;
    int currentPage_ = 1;
    std::wstring imageFilePath_;
    std::wstring applicationPath_;
    std::wstring applicationName_;
    std::wstring entryId_;

    QLineEdit* pathEdit_ = nullptr;    // 1061
    QLineEdit* nameEdit_ = nullptr;    // 1040
    QListWidget* iconList_ = nullptr;  // 1085
    CListBoxST* iconDrawer_ = nullptr; // draws 1085's cells
    QLabel* preview_ = nullptr;        // 1084
    QPushButton* browse_ = nullptr;    // 1072
    QPushButton* next_ = nullptr;      // 1086
    QPushButton* prev_ = nullptr;      // 1087
    QPushButton* ok_ = nullptr;        // 1
    QPushButton* cancel_ = nullptr;    // 2
};
