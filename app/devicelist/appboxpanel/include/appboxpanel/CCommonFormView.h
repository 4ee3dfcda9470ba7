// The application box: a strip titled "Application Box" with one button per entry of the box, a
// page at a time, previous- and next-page buttons beside it and a "Management" button. Pressing a
// button runs the built-in function or starts the user's program; an entry that can no longer be
// started is removed after a message.
#pragma once

#include "appbox/CManagementDlg.h"
#include "appbox/CommonFunctionConfig.h"
#include "appbox/FunctionInfo.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class CButtonST;
class CPPHtmlStatic;
class CQVRImageButton;
class CToolBarEx;
class QLabel;

class CCommonFormView : public QWidget {
public:
    using SectionMap = std::map<int, std::shared_ptr<FunctionInfo>>;

    // The private messages: reload the box, take the management dialog's arrangement.
    static constexpr int WM_APPBOX_RELOAD = 1000 + 8;
    static constexpr int WM_APPBOX_APPLIED = 1000 + 20;
    static constexpr int kFirstCommand = 32797;
    static constexpr int kLastCommand = 32816;
    static constexpr int kMaxButtonsPerPage = kLastCommand - kFirstCommand + 1;
    static constexpr int kTooltipLimit = 79;

    explicit CCommonFormView(QWidget* parent = nullptr);
    ~CCommonFormView() override;

    // Builds the controls and shows page 1.
    void OnInitialUpdate();
    // Places the controls in the client rectangle.
    void LayoutControls();
    // Reads the configuration again and shows page 1.
    void ReloadApplications();
    // Sorts the view's entries into the box and the list by position.
    void SplitEntries();
    // How many box entries from the index `start` on fit the view's width (1 to 20).
    std::uint16_t CountButtonsThatFit(int start);
    // The first page's entries into the page map.
    void FillFirstPage();
    void OnNextPage();
    void OnPreviousPage();
    // Shows the current page again and stores the arrangement.
    void RefreshCurrentPage();
    // Runs the entry of the button with the command id.
    void OnApplicationButton(int id);
    // Starts the program file; false when it could not be started.
    bool LaunchFile(const std::wstring& path);
    // Takes the entry of page key k out of the box after a failed start.
    void RemoveApplication(const std::wstring& name, int k);
    // Opens the management dialog over copies of the maps.
    void OnManagement();
    // Takes a management dialog's arrangement: its entries and the rows of its two lists.
    void OnManagementApplied(FunctionMap entries, int boxCount, int listCount);
    // A button's full label, cut to 79 characters; false for sending id 0.
    bool OnToolTipText(int id, std::wstring& text);
    // Translates the title and the Management button.
    void LocalizeCaptions();
    // Lays the view, the strip and the title out from right to left.
    void ApplyRightToLeftLayout();

    // Measures a label's text width; the view's font when none is set.
    void SetTextWidthMeasure(std::function<int(const std::wstring&)> measure)
    {
        m_measure = std::move(measure);
    }

    // Asked before an entry shows another screen: whether the screen may be left (its unsaved
    // edits); without it the screen is always left.
    void SetLeaveScreen(std::function<bool()> ask) { m_leaveScreen = std::move(ask); }
    // Told after an entry's actions ran, with them (the header marks the tab of the screen shown).
    void SetActionsRun(std::function<void(const ActionInfoList&)> told) { m_actionsRun = std::move(told); }

    const SectionMap& PageMap() const { return m_pageMap; }
    const SectionMap& BoxMap() const { return m_boxMap; }
    const SectionMap& ListMap() const { return m_listMap; }
    const FunctionMap& Entries() const { return m_entries; }
    CommonFunctionConfig& Config() { return m_config; }
    CManagementDlg& ManagementDialog() { return m_managementDlg; }
    int CurrentPage() const { return m_currentPage; }
    int PageCount() const { return m_pageCount; }
    int ButtonsPerPage() const { return m_buttonsPerPage; }
    CToolBarEx* ToolBar() const { return m_toolBar; }
    CQVRImageButton* PreviousButton() const { return m_previous; }
    CQVRImageButton* NextButton() const { return m_next; }
    CButtonST* ManagementButton() const { return m_management; }
    QLabel* Title() const { return m_title; }
    bool IsRightToLeftLayout() const { return m_rightToLeft; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The index of the first box entry of the page.
    int PageStart(int page);
    // The page map of the page from its start; the page's end.
    int FillPage(int start);
    // Corrects the page count after a page was shown, and shows or hides the page buttons.
    void CorrectPageCount(int end);
    void ShowPageButtons();
    // Loads the page map's buttons into the strip.
    void LoadPage();
    // The configuration's built-ins merged into the dialog's arrangement.
    void MergeWithConfiguration(int boxCount, int listCount);
    // Drops vanished entries of a section; the number dropped.
    int PruneSection(SectionMap& section, const FunctionMap& configuration);
    // The section's entries into the view's entry map by their keys.
    void IndexSection(const SectionMap& section);
    // Reports an entry that cannot be started and takes it out.
    void ReportAndRemove(const FunctionInfo& entry, int k);
    void SetupManagementButton();
    // Moves the control, mirrored in a right-to-left layout.
    void Place(QWidget* control, int x, int y, int w, int h);

    SectionMap m_pageMap;
    SectionMap m_boxMap;
    SectionMap m_listMap;
    CommonFunctionConfig m_config;
    CToolBarEx* m_toolBar = nullptr;
    int m_buttonsPerPage = 4;
    FunctionMap m_entries;
    int m_pageCount = 0;
    int m_currentPage = 1;
    CManagementDlg m_managementDlg;
    QWidget* m_frame = nullptr;
    QLabel* m_title = nullptr;
    CQVRImageButton* m_previous = nullptr;
    CQVRImageButton* m_next = nullptr;
    CButtonST* m_management = nullptr;
    CPPHtmlStatic* m_borders[4] = {}; // bottom, top, left, right
    bool m_rightToLeft = false;
    bool m_initialised = false;
    std::function<int(const std::wstring&)> m_measure;
    std::function<bool()> m_leaveScreen;
    std::function<void(const ActionInfoList&)> m_actionsRun;
};
