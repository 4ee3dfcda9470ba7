#include "devicelist/CDemoPrinterListView.h"

#include "devicelist/DeviceList.h"
#include "devicelist/PrinterItemDelegate.h"

#include "UIConfigMgr.h"
#include "common/FileUtil.h"
#include "controls/CQVRImageButton.h"
#include "localization/Localize.h"
#include "plat/skin.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "uimanager/IUIManagerServices.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

#include <filesystem>

namespace {

// Dialog units of the pane's layout in pixels (8-point dialog font).
QRect du(int x, int y, int w, int h)
{
    return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8);
}

QString fromWide(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// An OEM property's value; empty when it is not set.
std::wstring oemProperty(const wchar_t* key)
{
    std::wstring value;
    IUIManagerServices::Instance()->GetOemProperty(key, value);
    return value;
}

// One of the pane's own bitmaps by resource number.
QPixmap bitmap(int number)
{
    return QPixmap(QStringLiteral(":/BITMAP/%1").arg(number));
}

// A picture whose white is transparent.
QPixmap masked(QPixmap picture)
{
    if (!picture.isNull())
        picture.setMask(picture.createMaskFromColor(Qt::white));
    return picture;
}

// The token of an icon text ("tree;iconview"): 0 the tree's, 1 the icon view's.
std::wstring iconToken(const std::wstring& text, int which)
{
    const std::size_t semi = text.find(L';');
    if (which == 0)
        return text.substr(0, semi);
    return semi == std::wstring::npos ? std::wstring() : text.substr(semi + 1);
}

// A framed strip of a colour and width.
QFrame* strip(QWidget* parent, int id, QRect place)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QString::number(id));
    f->setGeometry(place);
    return f;
}

// Gives a strip its frame colour and width.
void frameStrip(QFrame* f, const QColor& colour, int width)
{
    f->setStyleSheet(
        QStringLiteral("QFrame { border: %1px solid %2; background: %2; }").arg(width).arg(colour.name()));
    f->setProperty("frameColour", colour);
}

} // namespace

// Registers the pane's bitmaps once.
static void initViewResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(devicelist_bitmaps);
        return true;
    }();
    (void)done;
}

// The pane's controls, named by their control ids; the tree view is hidden at start. Reads the OEM
// switches and the default device name.
CDemoPrinterListView::CDemoPrinterListView(QWidget* parent)
    : QWidget(parent), m_pDeviceList(DeviceList::CreateInstance())
{
    initViewResources();
    setObjectName(QStringLiteral("CDemoPrinterListView"));
    m_bHuelEnabled = oemProperty(L"oem.properties.huel_enable").find(L"Enable") != std::wstring::npos;
    m_bPyloEnabled = oemProperty(L"oem.properties.pylo_enable").find(L"Enable") != std::wstring::npos;
    m_bAddButtonVisible = oemProperty(L"oem.properties.network_add_button_visisble") != L"No";
    m_bDeleteButtonVisible = oemProperty(L"oem.properties.network_delete_button_visisble") != L"No";
    m_defaultPrinterName = fromWide(oemProperty(L"oem.properties.name")) + QStringLiteral(" Printer");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(245, 245, 245));
    setPalette(p);
    m_header = new QLabel(QStringLiteral("   Printer List"), this);
    m_header->setObjectName(QStringLiteral("1013"));
    m_header->setGeometry(du(0, 0, 180, 22));
    m_header->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_btnAdd = button(1017, QStringLiteral("Add"), du(12, 26, 31, 14));
    m_btnDelete = button(1016, QStringLiteral("Delete"), du(53, 26, 30, 14));
    ShowAddDeleteButtons();
    m_btnRefresh = button(1015, QString(), du(155, 3, 20, 16));
    m_btnRefresh->setFlat(true);
    m_btnRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_btnTreeView = imageButton(1072, du(152, 23, 9, 14));
    m_btnTreeView->setEnabled(false);
    m_btnIconView = imageButton(1073, du(167, 23, 10, 14));
    m_treePrinterList = new QTreeWidget(this);
    m_treePrinterList->setObjectName(QStringLiteral("1014"));
    m_treePrinterList->setGeometry(du(2, 43, 173, 93));
    m_treePrinterList->hide();
    m_printerListLv = new QTreeWidget(this);
    m_printerListLv->setObjectName(QStringLiteral("1000"));
    m_printerListLv->setGeometry(du(2, 43, 175, 93));
    m_printerListLv->setRootIsDecorated(false);
    for (QTreeWidget* c : {m_treePrinterList, m_printerListLv}) {
        c->setHeaderHidden(true);
        c->setSelectionMode(QAbstractItemView::NoSelection);
        c->setExpandsOnDoubleClick(true);
        c->setItemDelegate(new PrinterItemDelegate(this, c == m_treePrinterList));
        c->installEventFilter(this);
        c->viewport()->installEventFilter(this);
    }
    connect(m_treePrinterList, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem* before) { caretMoved(true, now, before); });
    connect(m_printerListLv, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem* before) { caretMoved(false, now, before); });
    connect(m_treePrinterList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnNMDblclkTreePrinterlist(item); });
    m_quickLinks = new QLabel(m_quickLinksText, this);
    m_quickLinks->setObjectName(QStringLiteral("1018"));
    m_quickLinks->setAlignment(Qt::AlignCenter);
    m_quickLinks->setGeometry(du(2, 137, 172, 15));
    m_btnScan = imageButton(1022, du(11, 151, 35, 24));
    m_btnFax = imageButton(1023, du(55, 151, 35, 24));
    m_btnHuel = imageButton(1124, du(99, 150, 35, 24));
    m_btnHuel->hide();
    m_btnPylo = imageButton(1025, du(139, 151, 35, 24));
    m_btnPylo->hide();
    m_frameBottom = strip(this, 1098, du(0, 175, 173, 8));
    m_frameLeft = strip(this, 1099, du(0, 24, 8, 154));
    m_frameRight = strip(this, 1100, du(181, 25, 8, 154));
    m_sepScanFax = strip(this, 1102, du(47, 158, 1, 10));
    m_sepHuel = strip(this, 1125, du(91, 156, 1, 10));
    m_sepPylo = strip(this, 1104, du(136, 159, 1, 10));
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { OnBnClickedButtonDelete(); });
    connect(m_btnAdd, &QPushButton::clicked, this, [this] { OnBnClickedButtonAdd(); });
    connect(m_btnRefresh, &QPushButton::clicked, this, [this] { OnBnClickedButtonRefresh(); });
    connect(m_btnIconView, &QPushButton::clicked, this, [this] { OnBnClickedIconView(); });
    connect(m_btnTreeView, &QPushButton::clicked, this, [this] { OnBnClickedTreeView(); });
    connect(m_btnScan, &QPushButton::clicked, this, [this] {
        if (m_hooks.launchScan)
            m_hooks.launchScan();
        else
            m_pDeviceList->LaunchScanApplication();
    });
    connect(m_btnFax, &QPushButton::clicked, this, [this] {
        if (m_hooks.launchFax)
            m_hooks.launchFax();
        else
            m_pDeviceList->LaunchFaxApplication();
    });
    connect(m_btnPylo, &QPushButton::clicked, this, [this] {
        if (m_hooks.launchPylo)
            m_hooks.launchPylo();
        else
            m_pDeviceList->LaunchPyloFunction();
    });
    connect(m_btnHuel, &QPushButton::clicked, this, [this] {
        if (m_hooks.launchHuel)
            m_hooks.launchHuel();
        else
            m_pDeviceList->LaunchHuelApplication();
    });
    resize(du(0, 0, 190, 185).size());
}

// Stops the status pass before the controls and the device list it reports to go.
CDemoPrinterListView::~CDemoPrinterListView()
{
    StopSelectionReads();
    StopStatusPass();
    // The controls go after this part of the view: their notifications reach it no more.
    m_treePrinterList->disconnect(this);
    m_printerListLv->disconnect(this);
}

// A push button with its control id as object name.
QPushButton* CDemoPrinterListView::button(int id, const QString& text, QRect place)
{
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::number(id));
    b->setGeometry(place);
    return b;
}

// An image button with its control id as object name.
CQVRImageButton* CDemoPrinterListView::imageButton(int id, QRect place)
{
    auto* b = new CQVRImageButton(this);
    b->setObjectName(QString::number(id));
    b->setGeometry(place);
    return b;
}

// A control's caret moved: the input behind it, whether the old caret was marked, and the mark
// moving with the caret as the control's own selection does; then the control's handler.
void CDemoPrinterListView::caretMoved(bool tree, QTreeWidgetItem* now, QTreeWidgetItem* before)
{
    int& action = tree ? m_treeAction : m_lvAction;
    Qt::KeyboardModifiers& modifiers = tree ? m_treeModifiers : m_lvModifiers;
    const int by = action;
    const Qt::KeyboardModifiers held = modifiers;
    action = kByProgram;
    modifiers = {};
    // Another device the user picks while the screen holds unsaved edits: asked first; No keeps the
    // caret and the screen where they were.
    if (by != kByProgram && now != nullptr && before != nullptr && now != before && !isGroupId(itemId(now)) &&
        m_hooks.leaveScreen && !m_hooks.leaveScreen()) {
        QTreeWidget* control = tree ? m_treePrinterList : m_printerListLv;
        const QSignalBlocker blocker(control);
        control->setCurrentItem(before);
        return;
    }
    (tree ? m_bOldTreeItemSelected : m_bOldLvItemSelected) = IsMarked(before);
    SetMarked(before, false);
    SetMarked(now, true);
    if (tree)
        OnTvnSelchangedTreePrinterlist(now, before, by, held);
    else
        OnTvnSelchangedPrinterlistLv(now, before, by, held);
}

// The messages the main window passes on, by number.
std::intptr_t CDemoPrinterListView::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case kRefreshDeviceList:
        return OnRefreshDeviceList(wParam, lParam);
    case kUpdateSelectedStatus:
        return UpdateSelectedDeviceStatus(lParam != 0);
    case kSelectDevice:
        return lParam == 0 ? 0 : OnSelectDevice(reinterpret_cast<const wchar_t*>(lParam));
    case kDeviceCountChanged:
        return OnDeviceCountChanged(wParam);
    case kSelectDeviceById:
        return OnSelectDeviceById();
    case kSetPaneHighlight:
        return OnSetPaneHighlight(wParam);
    case kReloadDeviceList:
        return OnReloadDeviceList();
    case DeviceList::kUsbInUseChanged:
        return OnUsbInUseChanged(static_cast<int>(wParam));
    default:
        return 0;
    }
}

// A translation of the text when there is one shorter than 255 characters, else the text.
QString CDemoPrinterListView::translated(const QString& text) const
{
    std::wstring out;
    if (Localize::Instance()->GetLocalizedString(text.toStdWString(), out) && !out.empty() &&
        out.size() < 255)
        return fromWide(out);
    return text;
}

// Labels, tips, brushes, skin, buttons, the icon table and the groups; the devices come with the
// reload it posts.
void CDemoPrinterListView::OnInitialUpdate()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    m_portLabel = QStringLiteral("PORT:");
    m_hostNameLabel = QStringLiteral("HOST NAME:");
    ShowAddDeleteButtons();
    const std::wstring language = Localize::Instance()->GetLocale();
    if (language != L"en" && language != L"EN") {
        m_portLabel = translated(QStringLiteral("PORT:"));
        const QString host = translated(QStringLiteral("HOST NAME"));
        m_hostNameLabel = host + QLatin1Char(':');
    }
    // Without tips the pane still works; it only lacks them.
    if (!CreateQuickLaunchTips())
        plat::trace("CDemoPrinterListView::OnInitialUpdate: Unable To create quick launch tooltip\n");
    if (Localize::Instance()->IsRightToLeft())
        MirrorForRtl();
    const QString list = translated(QStringLiteral("Printer List"));
    m_header->setText(QStringLiteral("    ") + list);
    m_btnAdd->setText(QLatin1Char(' ') + translated(QStringLiteral("Add")));
    m_btnDelete->setText(QLatin1Char(' ') + translated(QStringLiteral("Delete")));

    QFont bold = m_header->font();
    bold.setBold(true);
    bold.setPointSize(11);
    m_header->setFont(bold);
    m_quickLinks->setFont(bold);
    m_headerCharWidth = std::max(1, QFontMetrics(bold).horizontalAdvance(QLatin1Char('a')));
    m_header->setAutoFillBackground(true);
    m_header->setStyleSheet(QStringLiteral("color: white;"));
    QPalette hp = m_header->palette();
    hp.setBrush(QPalette::Window, QBrush(bitmap(357)));
    m_header->setPalette(hp);
    m_quickLinks->setStyleSheet(QStringLiteral("color: rgb(57, 57, 57); background: rgb(217, 217, 243);"));

    // The Refresh button's skin; unskinned without a schema.
    std::optional<plat::skin::Schema> schema = plat::skin::createSchema(
        plat::skin::resolveSkinFile(UIConfigMgr::Instance()->LoadAppData()), "leftmenu_icon_reload.ini");
    if (schema)
        m_btnRefresh->setStyleSheet(QString::fromStdString(plat::skin::styleSheet(*schema)));
    else
        m_btnRefresh->setStyleSheet(QStringLiteral("background: rgb(138, 138, 138);"));

    auto load = [](CQVRImageButton* b, int normal, int hover, int pressed, int disabled) {
        auto name = [](int n) { return QStringLiteral(":/BITMAP/%1").arg(n); };
        b->LoadBitmaps(name(normal), name(hover), name(pressed), name(disabled));
        b->SizeToBitmap();
    };
    load(m_btnScan, 454, 451, 453, 452);
    load(m_btnFax, 457, 459, 456, 455);
    if (m_bPyloEnabled)
        load(m_btnPylo, 466, 468, 465, 464);
    if (m_bHuelEnabled)
        load(m_btnHuel, 478, 477, 479, 476);

    LoadPrinterListInUI();

    setFrames(QColor(120, 120, 120));
    m_frameLeft->setGeometry(0, m_frameLeft->y(), 4, m_frameLeft->height());
    frameStrip(m_sepScanFax, QColor(139, 137, 137), 1);
    if (m_bPyloEnabled)
        frameStrip(m_sepPylo, QColor(139, 137, 137), 1);
    if (m_bHuelEnabled)
        frameStrip(m_sepHuel, QColor(139, 137, 137), 1);

    QTimer::singleShot(0, this, [this] { OnReloadDeviceList(); });
    m_quickLinksText = translated(QStringLiteral("Quick links"));
    m_quickLinks->setText(m_quickLinksText);
    LayoutControls();
}

// The three frame strips in a colour, 4 pixels wide.
void CDemoPrinterListView::setFrames(const QColor& colour)
{
    for (QFrame* f : {m_frameBottom, m_frameRight, m_frameLeft})
        frameStrip(f, colour, 4);
}

// A frame strip by control id (1098 to 1104, 1125); null for another id.
QFrame* CDemoPrinterListView::FrameStrip(int id) const
{
    return findChild<QFrame*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// One tip per quick link, Refresh and the switches, each translated.
bool CDemoPrinterListView::CreateQuickLaunchTips()
{
    AddQuickLaunchTip(L"Scan with selected device", 1022);
    AddQuickLaunchTip(L"Send fax with selected device", 1023);
    AddQuickLaunchTip(oemProperty(L"oem.strings.netvane"), 1025);
    AddQuickLaunchTip(L"Huelo", 1124);
    AddQuickLaunchTip(L"Refresh printer list", 1015);
    AddQuickLaunchTip(L"Tree view", 1072);
    AddQuickLaunchTip(L"Icon view", 1073);
    return true;
}

// The control's tip; a control that does not exist is skipped.
void CDemoPrinterListView::AddQuickLaunchTip(const std::wstring& text, int id)
{
    if (QWidget* w = control(id))
        w->setToolTip(translated(fromWide(text)));
}

// A child control by its id.
QWidget* CDemoPrinterListView::control(int id) const
{
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// Add keeps its near corner at 63 x 21; Delete follows 20 pixels after Add's former far edge
// (mirrored for a right-to-left pane).
void CDemoPrinterListView::AdjustLayout()
{
    const QRect add = m_btnAdd->geometry();
    if (layoutDirection() == Qt::RightToLeft) {
        m_btnAdd->setGeometry(add.right() + 1 - 63, add.y(), 63, 21);
        m_btnDelete->setGeometry(add.left() - 20 - 63, m_btnDelete->y(), 63, 21);
        return;
    }
    m_btnAdd->resize(63, 21);
    m_btnDelete->setGeometry(add.right() + 1 + 20, m_btnDelete->y(), 63, 21);
}

// Right-to-left layout for the pane and its controls; Add keeps its distance from the near edge.
void CDemoPrinterListView::MirrorForRtl()
{
    const int distance = m_btnAdd->x();
    setLayoutDirection(Qt::RightToLeft);
    for (QWidget* w : std::initializer_list<QWidget*>{m_treePrinterList, m_printerListLv, m_header,
                                                      m_btnTreeView, m_btnIconView})
        w->setLayoutDirection(Qt::RightToLeft);
    m_btnAdd->move(width() - distance - m_btnAdd->width(), m_btnAdd->y());
}

// The icon table from the device list into the view.
void CDemoPrinterListView::copyIconTable()
{
    m_printerStates = m_pDeviceList->GetPrinterStatePrefixes();
    m_iconSets.clear();
    for (const auto& [model, icons] : m_pDeviceList->GetUniqueModelNames())
        if (!icons.empty())
            m_iconSets[icons] = icons;
    m_modelIcons = m_pDeviceList->GetModelIcons();
    m_iconFolder = FileUtil::GetAllUsersFolder() + L"/" + m_pDeviceList->GetIconFolder();
    m_defaultTreeIcon = m_pDeviceList->GetDefaultIconFile();
    m_defaultLvIcon = m_pDeviceList->GetDefaultListViewIconFile();
}

// The switches, the device list's first fill, the icon table, both image lists and the groups.
void CDemoPrinterListView::LoadPrinterListInUI()
{
    AdjustLayout();
    m_btnIconView->LoadBitmaps(QStringLiteral(":/BITMAP/419"), QStringLiteral(":/BITMAP/417"),
                               QStringLiteral(":/BITMAP/417"), QStringLiteral(":/BITMAP/417"));
    m_btnIconView->SizeToBitmap();
    m_btnIconView->setCheckable(true);
    m_btnIconView->setChecked(true);
    m_btnIconView->setFocus();
    m_btnTreeView->LoadBitmaps(QStringLiteral(":/BITMAP/420"), QStringLiteral(":/BITMAP/423"),
                               QStringLiteral(":/BITMAP/423"), QStringLiteral(":/BITMAP/484"));
    m_btnTreeView->SizeToBitmap();

    m_pDeviceList->AddInitialPrintersToDeviceList();
    refreshCopies();
    std::vector<PrinterInfo> all = m_activeDevices;
    all.insert(all.end(), m_inactiveDevices.begin(), m_inactiveDevices.end());
    m_pDeviceList->SetUniqueModelNames(all, 0);
    copyIconTable();

    const QPixmap groups = bitmap(323);
    m_treeImageList = {masked(groups.copy(0, 0, 24, 24)), masked(groups.copy(24, 0, 24, 24))};
    m_lvImageList.clear();
    m_treeImageStart.clear();
    m_lvImageStart.clear();
    // A default set that is missing or only partly there gives no pictures rather than wrong ones.
    m_defaultTreeImageStart =
        m_defaultTreeIcon.empty() ? -1 : loadIntoList(m_defaultTreeIcon, m_treeImageList, true);
    m_defaultLvImageStart =
        m_defaultLvIcon.empty() ? -1 : loadIntoList(m_defaultLvIcon, m_lvImageList, false);
    if (m_defaultTreeImageStart >= 0)
        m_treeImageStart[L"default"] = m_treeImageStart[m_defaultTreeIcon] = m_defaultTreeImageStart;
    if (m_defaultLvImageStart >= 0)
        m_lvImageStart[L"default"] = m_lvImageStart[m_defaultLvIcon] = m_defaultLvImageStart;
    SetAllPrinterImageList();

    m_treePrinterList->clear();
    m_printerListLv->clear();
    m_hAllPrinters = new QTreeWidgetItem(m_treePrinterList, {translated(QStringLiteral("All Printers"))});
    m_hAllPrinters->setData(0, kIdRole, kAllPrintersId);
    m_hActivePrinters = new QTreeWidgetItem(m_hAllPrinters, {translated(QStringLiteral("Active Printers"))});
    m_hActivePrinters->setData(0, kIdRole, kActivePrintersId);
    m_hInactivePrinters =
        new QTreeWidgetItem(m_hAllPrinters, {translated(QStringLiteral("Inactive Printers"))});
    m_hInactivePrinters->setData(0, kIdRole, kInactivePrintersId);
    for (QTreeWidgetItem* g : {m_hAllPrinters, m_hActivePrinters, m_hInactivePrinters})
        setPicture(g, 0);
    m_treePrinterList->expandAll();
}

// Every pair of the table whose sets are not loaded yet; a set that does not load falls back to the
// default set.
void CDemoPrinterListView::SetAllPrinterImageList()
{
    for (const auto& [key, icons] : m_iconSets) {
        const std::wstring tree = iconToken(icons, 0);
        const std::wstring lv = iconToken(icons, 1);
        if (!tree.empty() && m_treeImageStart.count(tree) == 0) {
            const int start = loadIntoList(tree, m_treeImageList, true);
            m_treeImageStart[tree] = start >= 0 ? start : m_defaultTreeImageStart;
        }
        if (!lv.empty() && m_lvImageStart.count(lv) == 0) {
            const int start = loadIntoList(lv, m_lvImageList, false);
            m_lvImageStart[lv] = start >= 0 ? start : m_defaultLvImageStart;
        }
    }
}

// Appends a whole set to an image list; the index of its first picture, -1 when it did not load.
int CDemoPrinterListView::loadIntoList(const std::wstring& base, std::vector<QPixmap>& images, bool tree)
{
    std::vector<QPixmap> set;
    const std::wstring path = m_iconFolder + L"/" + base;
    if (!(tree ? AddToImageList(path, set) : AddToImageListLv(path, set)))
        return -1;
    images.insert(images.end(), set.begin(), set.end());
    return static_cast<int>(images.size()) - StateCount();
}

// The state pictures of one set, 24 x 24, in state order; false at the first one missing.
bool CDemoPrinterListView::AddToImageList(const std::wstring& basePath, std::vector<QPixmap>& list)
{
    return loadSet(basePath, list, QSize(24, 24));
}

// The state pictures of one set, 60 x 54, in state order; false at the first one missing.
bool CDemoPrinterListView::AddToImageListLv(const std::wstring& basePath, std::vector<QPixmap>& list)
{
    return loadSet(basePath, list, QSize(60, 54));
}

// One picture of the size per printer state from base + suffix + ".bmp", white transparent.
bool CDemoPrinterListView::loadSet(const std::wstring& basePath, std::vector<QPixmap>& list, QSize size)
{
    list.clear();
    if (m_printerStates.empty())
        return false;
    for (const auto& [name, suffix] : m_printerStates) {
        QPixmap picture(fromWide(basePath + suffix + L".bmp"));
        if (picture.isNull())
            return false;
        list.push_back(masked(picture.copy(QRect(QPoint(0, 0), size))));
    }
    return true;
}

// The model's tree set, else the default one.
void CDemoPrinterListView::GetImageIndex(const std::wstring& model, int& index)
{
    index = startOf(model, true);
}

// The model's icon-view set, else the default one.
void CDemoPrinterListView::GetImageIndexLv(const std::wstring& model, int& index)
{
    index = startOf(model, false);
}

// The first picture of the model's set in the tree's or the icon view's list, else the default set's.
int CDemoPrinterListView::startOf(const std::wstring& model, bool tree)
{
    const std::map<std::wstring, int>& starts = tree ? m_treeImageStart : m_lvImageStart;
    int index = tree ? m_defaultTreeImageStart : m_defaultLvImageStart;
    auto it = m_modelIcons.find(model);
    if (it != m_modelIcons.end() && !it->second.empty()) {
        auto start = starts.find(iconToken(it->second, tree ? 0 : 1));
        if (start != starts.end())
            index = start->second;
    }
    plat::trace(L"ModelName " + model + L"Index " + std::to_wstring(index));
    return index;
}

// The first picture of a set by base name; -1 when not loaded.
int CDemoPrinterListView::TreeImageStart(const std::wstring& base) const
{
    auto it = m_treeImageStart.find(base);
    return it == m_treeImageStart.end() ? -1 : it->second;
}

// The first picture of an icon-view set by base name; -1 when not loaded.
int CDemoPrinterListView::LvImageStart(const std::wstring& base) const
{
    auto it = m_lvImageStart.find(base);
    return it == m_lvImageStart.end() ? -1 : it->second;
}

// The picture of a status in the model's set: offsets 0 to 2 for 2 to 4, 3 for another active
// status, the last for an inactive device; -1 when the set has no such picture.
int CDemoPrinterListView::pictureFor(const std::wstring& model, int status, bool tree, bool active)
{
    int start = -1;
    if (tree)
        GetImageIndex(model, start);
    else
        GetImageIndexLv(model, start);
    const int count = StateCount();
    if (start < 0 || count == 0)
        return -1;
    int offset = count - 1;
    if (active && status != 5)
        offset = status >= 2 && status <= 4 ? status - 2 : 3;
    return offset < count ? start + offset : -1;
}

// Sets an item's picture (normal and selected).
void CDemoPrinterListView::setPicture(QTreeWidgetItem* item, int index)
{
    if (item != nullptr && ItemImage(item) != index)
        item->setData(0, kImageRole, index);
}

// The command-line device's address, upper-cased.
std::wstring CDemoPrinterListView::commandLineDevice() const
{
    return m_hooks.commandLineDevice ? plat::toUpper(m_hooks.commandLineDevice()) : std::wstring();
}

// Whether the entry is the device the command line named.
static bool isCommandLineDevice(const std::wstring& address, const PrinterInfo& entry)
{
    if (address.empty())
        return false;
    if (address.find(L"USB") != std::wstring::npos)
        return plat::toUpper(entry.portname) == address;
    return plat::toUpper(entry.ipaddress) == address;
}

// One tree item per entry under the active or inactive group, two lines high.
void CDemoPrinterListView::AddToDeviceList(const std::vector<PrinterInfo>& list, bool active)
{
    plat::trace(std::string("Printer Status Active/Inactive ") + (active ? "1" : "0"));
    const std::wstring address = commandLineDevice();
    QTreeWidgetItem* group = active ? m_hActivePrinters : m_hInactivePrinters;
    for (const PrinterInfo& entry : list) {
        auto* item = new QTreeWidgetItem(group, {BuildItemText(entry)});
        item->setData(0, kIdRole, entry.uniqueid);
        setPicture(item, pictureFor(entry.modelname, static_cast<int>(entry.status), true, active));
        if (isCommandLineDevice(address, entry))
            m_hPreselectedItem = item;
    }
}

// One root-level item per entry.
void CDemoPrinterListView::AddToDeviceListLv(const std::vector<PrinterInfo>& list, bool active)
{
    const std::wstring address = commandLineDevice();
    for (const PrinterInfo& entry : list) {
        auto* item = new QTreeWidgetItem(m_printerListLv, {BuildItemText(entry)});
        item->setData(0, kIdRole, entry.uniqueid);
        setPicture(item, pictureFor(entry.modelname, static_cast<int>(entry.status), false, active));
        if (isCommandLineDevice(address, entry))
            m_hPreselectedItem = item;
    }
}

// The full model name (else the brand's or the OEM's default name), padded to the second line.
QString CDemoPrinterListView::BuildItemText(const PrinterInfo& entry) const
{
    QString name = m_defaultPrinterName;
    std::wstring brand;
    if (IUIManagerServices::Instance()->IsSupportedManufacturer(entry.drivername, brand) >= 0 &&
        !brand.empty())
        name = fromWide(brand) + QStringLiteral(" Printer");
    QString text = entry.fullmodelname.empty() ? name : fromWide(entry.fullmodelname);
    if (entry.isusb != 0 && m_pDeviceList->IsUsbInUse(entry.uniqueid))
        text += QStringLiteral(" ") + translated(QString::fromUtf8(kInUseText));
    int second = 0;
    bool hostCase = false;
    if (entry.isusb != 0) {
        second = static_cast<int>(m_portLabel.size() + entry.portname.size());
    } else if (!entry.ipaddress.empty() && entry.displayhostname == 0) {
        second = static_cast<int>(3 + entry.ipaddress.size());
    } else if (!entry.hostname.empty()) {
        second = static_cast<int>(m_hostNameLabel.size() + entry.hostname.size());
        hostCase = true;
    }
    if (second > text.size())
        PadItemText(text, static_cast<int>((second - text.size()) * (hostCase ? 2 : 1)));
    if (Localize::Instance()->IsRightToLeft())
        text += QChar(0x200E);
    return text;
}

// Spaces after the text (before it, each with a left-to-right mark, for right-to-left languages).
void CDemoPrinterListView::PadItemText(QString& text, int count) const
{
    std::wstring brand;
    IUIManagerServices::Instance()->IsSupportedManufacturer(text.toStdWString(), brand);
    const int b = static_cast<int>(brand.size());
    const int padded = count + (3 * count) / 4 + (7 - b);
    if (padded + 1 <= 0)
        return;
    if (Localize::Instance()->IsRightToLeft()) {
        QString front;
        for (int i = 0; i < padded + 1; ++i)
            front += QStringLiteral(" ") + QChar(0x200E);
        text = front + text;
    } else {
        text += QString(padded + 1, QLatin1Char(' '));
    }
}

// The entry's texts and tips again: its USB device is now in use elsewhere, or free again.
std::intptr_t CDemoPrinterListView::OnUsbInUseChanged(int uniqueId)
{
    const PrinterInfo entry = m_pDeviceList->FindDeviceUsingID(uniqueId);
    if (entry.uniqueid == 0)
        return 0;
    const bool inUse = m_pDeviceList->IsUsbInUse(uniqueId);
    const QString text = BuildItemText(entry);
    const QString tip = inUse ? translated(QString::fromUtf8(kInUseTip)) : QString();
    for (QTreeWidgetItem* i : {GetTvViewItemHavingUniqueID(uniqueId), GetLvViewItemHavingUniqueID(uniqueId)})
        if (i != nullptr) {
            i->setText(0, text);
            i->setToolTip(0, tip);
        }
    return 0;
}

// The port for a USB entry; the address, else the host name, for a network entry.
QString CDemoPrinterListView::SecondLineText(const PrinterInfo& entry) const
{
    if (entry.isusb != 0)
        return entry.portname.empty() ? QString() : m_portLabel + fromWide(entry.portname);
    if (!entry.ipaddress.empty() && entry.displayhostname == 0)
        return QStringLiteral("IP:") + fromWide(entry.ipaddress);
    return entry.hostname.empty() ? QString() : m_hostNameLabel + fromWide(entry.hostname);
}

// The id an item carries; 0 for none.
int CDemoPrinterListView::itemId(const QTreeWidgetItem* item)
{
    return item == nullptr ? 0 : item->data(0, kIdRole).toInt();
}

// Fresh copies of the device list's active and inactive entries.
void CDemoPrinterListView::refreshCopies()
{
    m_activeDevices.clear();
    m_inactiveDevices.clear();
    m_pDeviceList->GetActiveDeviceList(m_activeDevices);
    m_pDeviceList->GetInactiveDeviceList(m_inactiveDevices);
}

// The call waits in the view's queue; its event only wakes the GUI thread.
void CDemoPrinterListView::postToGui(std::function<void()> call)
{
    m_posted.Post(std::move(call));
}

// Records how the next caret change of a control comes about: by mouse or keyboard, with the
// input event's Ctrl and Shift. A click on the caret item moves no caret: it is the control's click.
bool CDemoPrinterListView::eventFilter(QObject* watched, QEvent* event)
{
    const bool tree = watched == m_treePrinterList || watched == m_treePrinterList->viewport();
    const bool lv = watched == m_printerListLv || watched == m_printerListLv->viewport();
    if (!tree && !lv)
        return QWidget::eventFilter(watched, event);
    int& action = tree ? m_treeAction : m_lvAction;
    Qt::KeyboardModifiers& modifiers = tree ? m_treeModifiers : m_lvModifiers;
    QTreeWidget* c = tree ? m_treePrinterList : m_printerListLv;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        QTreeWidgetItem* hit = c->itemAt(e->position().toPoint());
        action = kByProgram;
        modifiers = {};
        if (hit == nullptr || hit == c->currentItem()) {
            if (tree)
                OnNMClickTreePrinterlist(hit, e->modifiers());
            else
                OnNMClickPrinterlistLv(hit, e->modifiers());
        } else {
            action = kByMouse;
            modifiers = e->modifiers();
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        if (tree)
            OnKeydown(e->key());
        else
            OnTvnKeydownPrinterlistLv();
        action = kByKeyboard;
        modifiers = e->modifiers();
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        action = kByProgram;
        modifiers = {};
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
