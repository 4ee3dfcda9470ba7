#include "appboxpanel/CCommonFormView.h"

#include "appbox/AppBoxResources.h"
#include "commands/ReqCmdMgr.h"
#include "controls/CQVRImageButton.h"
#include "controls/CToolBarEx.h"
#include "controls/IDialogHost.h"
#include "kit/CButtonST.h"
#include "kit/CPPHtmlStatic.h"
#include "launch/ProgramLaunch.h"
#include "plat/path.h"
#include "uimanager/MainWindowEvent.h"

#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

// The panel's pictures live in this library.
static void initPanelPictures()
{
    Q_INIT_RESOURCE(panel_pictures);
}

namespace {

constexpr int kTitleId = 1068;
constexpr int kMarginFrame = 50;
constexpr int kMarginButtons = 10;

// A picture of the panel by its number.
QPixmap picture(int number)
{
    return QPixmap(QStringLiteral(":/BITMAP/%1").arg(number));
}

// Whether a program file is there.
bool programFileExists(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(plat::toPath(path), ec);
}

// The key of an entry in the view's entry map.
std::wstring entryKey(const FunctionInfo& entry)
{
    return entry.isLocalized ? entry.displayName : entry.name;
}

} // namespace

// The members of an empty box: four buttons a page, page 1.
CCommonFormView::CCommonFormView(QWidget* parent) : QWidget(parent)
{
    initPanelPictures();
    setObjectName(QStringLiteral("CCommonFormView"));
    setAutoFillBackground(true);
}

// The records stay their owners'.
CCommonFormView::~CCommonFormView() = default;

// Title, strip, page buttons, Management button and borders; then page 1.
void CCommonFormView::OnInitialUpdate()
{
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("1067"));
    m_frame->hide();

    m_title = new QLabel(QStringLiteral("Application Box"), this);
    m_title->setObjectName(QString::number(kTitleId));
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setAutoFillBackground(true);
    QPalette titlePalette = m_title->palette();
    titlePalette.setBrush(QPalette::Window, QBrush(AppBoxBitmap(357)));
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(titlePalette);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::Bold);
    titleFont.setPointSize(11);
    m_title->setFont(titleFont);

    m_toolBar = new CToolBarEx(this);
    m_toolBar->setObjectName(QString::number(0xE800));
    m_toolBar->setWindowTitle(QStringLiteral("Standard"));
    m_toolBar->SetCommandHandler([this](int id) { OnApplicationButton(id); });
    m_toolBar->SetToolTipHandler([this](int id, std::wstring& text) { return OnToolTipText(id, text); });
    m_toolBar->RefreshButtonPresence();

    m_previous = new CQVRImageButton(this);
    m_previous->setObjectName(QStringLiteral("1016"));
    m_previous->LoadBitmaps(QStringLiteral(":/BITMAP/426"), QStringLiteral(":/BITMAP/425"),
                            QStringLiteral(":/BITMAP/424"), QStringLiteral(":/BITMAP/426"));
    m_previous->SizeToBitmap();
    connect(m_previous, &QPushButton::clicked, this, [this] { OnPreviousPage(); });
    m_next = new CQVRImageButton(this);
    m_next->setObjectName(QStringLiteral("1070"));
    m_next->LoadBitmaps(QStringLiteral(":/BITMAP/429"), QStringLiteral(":/BITMAP/428"),
                        QStringLiteral(":/BITMAP/427"), QStringLiteral(":/BITMAP/429"));
    m_next->SizeToBitmap();
    connect(m_next, &QPushButton::clicked, this, [this] { OnNextPage(); });

    ReloadApplications();
    SetupManagementButton();

    const int borderIds[4] = {1106, 1105, 1107, 1108};
    for (int i = 0; i < 4; ++i) {
        m_borders[i] = new CPPHtmlStatic(this);
        m_borders[i]->setObjectName(QString::number(borderIds[i]));
        m_borders[i]->SetFrameBrush(QBrush(picture(i < 2 ? 470 : 471)), 4, 4);
        m_borders[i]->SetFrameRect();
    }
    LocalizeCaptions();
    if (DialogHost()->IsRightToLeft())
        ApplyRightToLeftLayout();
    setUpdatesEnabled(false);
    m_initialised = true;
    LayoutControls();
    setUpdatesEnabled(true);
}

// The Management button: its two pictures, white text over them, its picture's size.
void CCommonFormView::SetupManagementButton()
{
    m_management = new CButtonST(this);
    m_management->setObjectName(QStringLiteral("1071"));
    m_management->setText(QStringLiteral("Management"));
    m_management->SetBitmaps(picture(393), QColor(255, 0, 255), picture(394), QColor(0, 0, 0));
    m_management->SetAlign(CButtonST::ST_ALIGN_OVERLAP, false);
    for (int index :
         {CButtonST::BTNST_COLOR_FG_OUT, CButtonST::BTNST_COLOR_FG_FOCUS, CButtonST::BTNST_COLOR_FG_IN})
        m_management->SetColor(index, Qt::white, true);
    m_management->SizeToContent();
    connect(m_management, &QPushButton::clicked, this, [this] { OnManagement(); });
}

// The title gets three spaces before its translation; the button its translation.
void CCommonFormView::LocalizeCaptions()
{
    std::wstring out;
    if (m_title != nullptr && DialogHost()->GetLocalizedText(L"Application Box", out) && out.size() < 255)
        m_title->setText(QString::fromStdWString(L"   " + out));
    if (m_management != nullptr && DialogHost()->GetLocalizedText(L"Management", out) && out.size() < 255)
        m_management->setText(QString::fromStdWString(out));
}

// The view, the strip and the title run from right to left; the controls take mirrored places.
void CCommonFormView::ApplyRightToLeftLayout()
{
    m_rightToLeft = true;
    setLayoutDirection(Qt::RightToLeft);
    if (m_toolBar != nullptr)
        m_toolBar->setLayoutDirection(Qt::RightToLeft);
    if (m_title != nullptr)
        m_title->setLayoutDirection(Qt::RightToLeft);
}

// Moves a control; in a right-to-left layout x counts from the right edge.
void CCommonFormView::Place(QWidget* control, int x, int y, int w, int h)
{
    if (control == nullptr)
        return;
    if (m_rightToLeft)
        x = width() - x - w;
    control->setGeometry(x, y, w, h);
}

// The borders round the edge, the title on the upper half, the strip between the page buttons below.
void CCommonFormView::LayoutControls()
{
    const int L = 0, T = 0, R = width(), B = height(), W = width(), H = height();
    Place(m_borders[1], L, T, R - L, 4);
    Place(m_borders[2], L, T, 4, B - T);
    Place(m_borders[3], R + 1 - 4, T, 4, B - T);
    Place(m_borders[0], L, B + 1 - 4, R - L, 4);
    Place(m_title, L, T + 3, W, H / 2 - 4);
    if (m_management != nullptr)
        Place(m_management, W - m_management->width() - kMarginButtons, 5 + 4, m_management->width(),
              m_management->height());
    Place(m_frame, L + kMarginFrame, H / 2 + 4, W - 2 * kMarginFrame, H / 2 - 6);
    if (m_toolBar != nullptr && m_frame != nullptr)
        m_toolBar->setGeometry(m_frame->geometry());
    const int below = (5 * 2) / 3;
    if (m_previous != nullptr)
        Place(m_previous, L + kMarginButtons, H / 2 + below, m_previous->width(), m_previous->height());
    if (m_next != nullptr)
        Place(m_next, W - kMarginButtons - m_next->width(), H / 2 + below, m_next->width(), m_next->height());
    for (QWidget* raised : {static_cast<QWidget*>(m_management), static_cast<QWidget*>(m_previous),
                            static_cast<QWidget*>(m_next)})
        if (raised != nullptr)
            raised->raise();
}

// A new size lays the controls out again and shows the current page for it.
void CCommonFormView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_initialised)
        return;
    setUpdatesEnabled(false);
    LayoutControls();
    RefreshCurrentPage();
    setUpdatesEnabled(true);
}

// The reload message from the main window and the management dialog's Apply.
bool CCommonFormView::event(QEvent* event)
{
    if (dynamic_cast<MainWindowEvent*>(event) != nullptr) {
        if (static_cast<int>(event->type()) == WM_APPBOX_RELOAD) {
            ReloadApplications();
            return true;
        }
        if (static_cast<int>(event->type()) == WM_APPBOX_APPLIED) {
            OnManagementApplied(m_managementDlg.GetFunctionMap(), m_managementDlg.GetBoxCount(),
                                m_managementDlg.GetListCount());
            return true;
        }
    }
    return QWidget::event(event);
}

// Reads the built-ins and the arrangement again, stores it, and shows page 1.
void CCommonFormView::ReloadApplications()
{
    if (m_toolBar == nullptr)
        return;
    m_toolBar->RemoveAllButtons();
    m_config.LoadCommonFunctions();
    m_config.LoadUserFunctions();
    m_config.Store();
    m_entries = m_config.GetEntries();
    SplitEntries();
    m_buttonsPerPage = CountButtonsThatFit(0);
    m_currentPage = 1;
    const int count = static_cast<int>(m_boxMap.size());
    m_pageCount = count / m_buttonsPerPage + (count % m_buttonsPerPage != 0 ? 1 : 0);
    m_next->setVisible(m_pageCount > 1);
    m_previous->setVisible(false);
    FillFirstPage();
    LoadPage();
}

// Box entries and list entries by position - 1; a later one whose place is taken goes after the
// section's last entry, so that no entry drops out of the arrangement.
void CCommonFormView::SplitEntries()
{
    m_boxMap.clear();
    m_listMap.clear();
    std::vector<std::shared_ptr<FunctionInfo>> displaced;
    for (const auto& [key, entry] : m_entries) {
        SectionMap& section = entry->inAppBox ? m_boxMap : m_listMap;
        if (!section.emplace(entry->position - 1, entry).second)
            displaced.push_back(entry);
    }
    for (const std::shared_ptr<FunctionInfo>& entry : displaced) {
        SectionMap& section = entry->inAppBox ? m_boxMap : m_listMap;
        entry->position = section.rbegin()->first + 2;
        section[entry->position - 1] = entry;
    }
}

// Each label counts its text width + 70 against the view's width; at most the 20 commands.
std::uint16_t CCommonFormView::CountButtonsThatFit(int start)
{
    const int available = width();
    int total = 0;
    int count = 0;
    int index = 0;
    for (const auto& [key, entry] : m_boxMap) {
        if (index++ < start)
            continue;
        const int text = m_measure ? m_measure(entry->name)
                                   : fontMetrics().horizontalAdvance(QString::fromStdWString(entry->name));
        total += text + 70;
        if (available > total)
            ++count;
    }
    count = std::clamp(count, 1, kMaxButtonsPerPage);
    return static_cast<std::uint16_t>(count);
}

// Page n + 1 starts where page n's buttons end.
int CCommonFormView::PageStart(int page)
{
    int start = 0;
    for (int p = 1; p < page; ++p)
        start += CountButtonsThatFit(start);
    return start;
}

// The box entries from the start, as many as fit, keyed 0, 1, 2 ...; the index after the last.
int CCommonFormView::FillPage(int start)
{
    m_pageMap.clear();
    m_buttonsPerPage = CountButtonsThatFit(start);
    const int end = std::min(start + m_buttonsPerPage, static_cast<int>(m_boxMap.size()));
    int index = 0;
    for (const auto& [key, entry] : m_boxMap) {
        if (index >= start && index < end)
            m_pageMap[index - start] = entry;
        ++index;
    }
    return end;
}

// The entries of page 1.
void CCommonFormView::FillFirstPage()
{
    FillPage(0);
}

// The page map's buttons into the strip.
void CCommonFormView::LoadPage()
{
    m_toolBar->LoadToolBarImageList(m_pageMap);
}

// One more page when entries remain after the last; fewer when the page ends at the last entry.
void CCommonFormView::CorrectPageCount(int end)
{
    const int count = static_cast<int>(m_boxMap.size());
    if (end < count && m_pageCount <= m_currentPage)
        ++m_pageCount;
    else if (end >= count && m_pageCount > m_currentPage)
        m_pageCount = m_currentPage;
}

// Previous on pages after the first, next before the last.
void CCommonFormView::ShowPageButtons()
{
    m_previous->setVisible(m_currentPage > 1);
    m_next->setVisible(m_currentPage < m_pageCount);
}

// The page after the current one.
void CCommonFormView::OnNextPage()
{
    m_previous->setVisible(true);
    m_toolBar->RemoveAllButtons();
    if (m_pageCount > m_currentPage) {
        ++m_currentPage;
        const int end = FillPage(PageStart(m_currentPage));
        LoadPage();
        CorrectPageCount(end);
    }
    m_next->setVisible(m_currentPage < m_pageCount);
}

// The page before the current one.
void CCommonFormView::OnPreviousPage()
{
    m_next->setVisible(true);
    m_toolBar->RemoveAllButtons();
    if (m_currentPage > 1) {
        --m_currentPage;
        FillPage(PageStart(m_currentPage));
        LoadPage();
    }
    if (m_currentPage == 1)
        m_previous->setVisible(false);
}

// The current page again (an earlier one when it is empty now), then the arrangement is stored.
void CCommonFormView::RefreshCurrentPage()
{
    if (m_toolBar == nullptr)
        return;
    m_toolBar->RemoveAllButtons();
    // A box that got entries while it stood empty on page 0 shows them from page 1.
    if (m_currentPage <= 0 && !m_boxMap.empty())
        m_currentPage = 1;
    int end = 0;
    for (;;) {
        if (m_currentPage <= 0)
            return;
        end = FillPage(PageStart(m_currentPage));
        if (!m_pageMap.empty())
            break;
        --m_currentPage;
    }
    LoadPage();
    m_config.SetEntries(m_entries);
    m_config.Store();
    CorrectPageCount(end);
    ShowPageButtons();
}

// Runs the built-in's actions or starts the program; an entry that cannot start is removed.
void CCommonFormView::OnApplicationButton(int id)
{
    if (id < kFirstCommand || id > kLastCommand)
        return;
    const int k = id - kFirstCommand;
    auto it = m_pageMap.find(k);
    if (it == m_pageMap.end())
        return;
    const std::shared_ptr<FunctionInfo> entry = it->second;
    if (!entry->isQvrCommonApp && entry->isUserAddedApp && entry->isDirectLaunch) {
        if (!LaunchFile(entry->applicationPath) && !programFileExists(entry->applicationPath))
            ReportAndRemove(*entry, k);
        return;
    }
    if (!entry->requirements.GetItems().empty() && !ReqCmdMgr::Instance()->Evaluate(&entry->requirements)) {
        ReportAndRemove(*entry, k);
        return;
    }
    // An entry that shows another screen asks first over the screen's unsaved edits.
    if (m_leaveScreen && entry->actions.Navigates() && !m_leaveScreen())
        return;
    entry->actions.IsAvailable();
    if (m_actionsRun)
        m_actionsRun(entry->actions);
}

// Starts the program with no arguments.
bool CCommonFormView::LaunchFile(const std::wstring& path)
{
    return !path.empty() && ProgramLaunch::Launch(plat::toPath(path));
}

// The message with the entry's untranslated name, then the entry leaves the box.
void CCommonFormView::ReportAndRemove(const FunctionInfo& entry, int k)
{
    const std::wstring name = entry.name;
    DialogHost()->ShowMessageBox(L"Unable to launch application " + name +
                                     L". This application will now be removed",
                                 IDialogHost::kIconInformation, nullptr);
    RemoveApplication(name, k);
}

// The entries after it move up one place; the current page is shown again.
void CCommonFormView::RemoveApplication(const std::wstring& name, int k)
{
    (void)name;
    const int removed = PageStart(m_currentPage) + k;
    std::shared_ptr<FunctionInfo> gone;
    SectionMap box;
    int index = 0;
    for (const auto& [key, entry] : m_boxMap) {
        if (index < removed) {
            box[key] = entry;
        } else if (index == removed) {
            gone = entry;
        } else {
            entry->position -= 1;
            box[key - 1] = entry;
        }
        ++index;
    }
    if (gone == nullptr)
        return;
    m_boxMap = std::move(box);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->second == gone) {
            m_entries.erase(it);
            break;
        }
    }
    m_toolBar->RemoveAllButtons();
    m_buttonsPerPage = CountButtonsThatFit(0);
    const int count = static_cast<int>(m_boxMap.size());
    m_pageCount = count / m_buttonsPerPage + (count % m_buttonsPerPage != 0 ? 1 : 0);
    if (m_currentPage > m_pageCount)
        --m_currentPage;
    FillPage(PageStart(m_currentPage));
    LoadPage();
    m_next->setVisible(m_currentPage < m_pageCount);
    m_previous->setVisible(m_currentPage > 1);
}

// The management dialog runs over copies of the view's maps.
void CCommonFormView::OnManagement()
{
    m_managementDlg.SetFunctionMap(m_entries);
    m_managementDlg.SetBoxMap(m_boxMap);
    m_managementDlg.SetParentView(this);
    m_managementDlg.DoModal();
}

// The dialog's entries, merged with the built-ins read again; then the current page is stored.
void CCommonFormView::OnManagementApplied(FunctionMap entries, int boxCount, int listCount)
{
    m_entries = std::move(entries);
    SplitEntries();
    MergeWithConfiguration(boxCount, listCount);
    RefreshCurrentPage();
}

// Vanished entries leave their sections; new built-ins go to the end of theirs.
void CCommonFormView::MergeWithConfiguration(int boxCount, int listCount)
{
    m_config.LoadCommonFunctions();
    const FunctionMap configuration = m_config.GetEntries();
    m_buttonsPerPage = CountButtonsThatFit(0);
    boxCount -= PruneSection(m_boxMap, configuration);
    listCount -= PruneSection(m_listMap, configuration);
    m_entries.clear();
    IndexSection(m_boxMap);
    IndexSection(m_listMap);
    for (const auto& [key, entry] : configuration) {
        if (m_entries.count(key) != 0)
            continue;
        if (!entry->inAppList && entry->inAppBox) {
            entry->position = ++boxCount;
            m_boxMap[entry->position - 1] = entry;
        } else {
            entry->inAppList = true;
            entry->inAppBox = false;
            entry->position = ++listCount;
            m_listMap[entry->position - 1] = entry;
        }
        m_entries[key] = entry;
    }
}

// A built-in the configuration no longer offers, or a program whose file is gone, is dropped;
// the others move up by the number dropped before them.
int CCommonFormView::PruneSection(SectionMap& section, const FunctionMap& configuration)
{
    int dropped = 0;
    SectionMap kept;
    for (const auto& [key, entry] : section) {
        const bool vanished = entry->isQvrCommonApp
                                  ? configuration.count(entryKey(*entry)) == 0
                                  : entry->isDirectLaunch && !programFileExists(entry->applicationPath);
        if (vanished) {
            ++dropped;
            continue;
        }
        entry->position -= dropped;
        kept[key - dropped] = entry;
    }
    section = std::move(kept);
    return dropped;
}

// The section's entries by their translation when localized, else by name.
void CCommonFormView::IndexSection(const SectionMap& section)
{
    for (const auto& [key, entry] : section)
        m_entries[entryKey(*entry)] = entry;
}

// The button's whole label, at most 79 characters.
bool CCommonFormView::OnToolTipText(int id, std::wstring& text)
{
    if (id == 0 || m_toolBar == nullptr)
        return false;
    m_toolBar->GetButtonText(id, text);
    if (text.size() > static_cast<std::size_t>(kTooltipLimit))
        text.resize(kTooltipLimit);
    return true;
}
