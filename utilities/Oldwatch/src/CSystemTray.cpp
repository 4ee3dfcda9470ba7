#include "CSystemTray.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <filesystem>

#include "CDataManager.h"
#include "CDefPrnNameMgr.h"
#include "CJobWatch.h"
#include "CLiveUpdate.h"
#include "CMainFrame.h"
#include "COldwatchApp.h"
#include "CScrPrt.h"
#include "Oldwatch.h"
#include "common/CriticalSectionLock.h"
#include "common/IniFile.h"
#include "plat/folders.h"
#include "plat/registry.h"
#include "plat/text.h"

namespace oldwatch {

namespace {

// The menu texts of the Menu section, their built-in labels and their length limits.
struct MenuText {
    const wchar_t* key;
    const wchar_t* builtIn;
    std::size_t max;
};
constexpr MenuText kMenuTexts[] = {
    {L"MGR_STATUSMONITOR", L"Status Monitor", 124},
    {L"MGR_GUIDE", L"Troubleshooting Guide", 124},
    {L"MANUAL", L"User's Guide", 124},
    {L"MGR_PRN_SETTING", L"Printer Setting", 124},
    {L"MGR_DRV_SETTING", L"Driver Setting", 124},
    {L"MGR_OPEN", L"Glintpad", 124},
    {L"MGR_EXIT", L"Exit", 124},
    {L"MGR_SETTING", L"Options", 124},
    {L"MGR_JOBMONITOR", L"Job Monitor", 124},
    {L"MGR_ORDER_SUPPLIES", L"Order Supplies", 124},
    {L"MGR_BUYNOW", L"Buy Now", 124},
    {L"MGR_ERR_TOOLTIP", L"", 254},
    {L"MGR_SCAN_MANAGER", L"Quillan", 254},
    {L"MGR_SCAN_MANAGER_OLD", L"Tolvane", 254},
};

plat::HWND mainWindow()
{
    return App() != nullptr && App()->MainFrame() != nullptr ? App()->MainFrame()->handle() : 0;
}

void recoverFromFatal()
{
    if (gDataMgr.GetFatalError() == 0 || App() == nullptr)
        return;
    gDataMgr.SetFatalError(0);
    gDataMgr.SetCustomDirectory(App()->ProductKey(), gDefPrnMgr.GetDefaultModelName());
    gDataMgr.Initialize();
}

} // namespace

CSystemTray::CSystemTray() = default;

CSystemTray::~CSystemTray()
{
    delete m_menu;
    RemoveIcon();
}

// A printer in the colour of its resource: 149 the idle one, 133 the large one, 134 busy, 147
// warning, 146 error; 136, the position finder's marker, a black square.
QIcon CSystemTray::IconOf(int resource, int size)
{
    QPixmap picture(size, size);
    if (resource == 136) {
        picture.fill(Qt::black);
        return QIcon(picture);
    }
    QColor colour(40, 90, 160);
    switch (resource) {
    case 134:
        colour = QColor(40, 140, 60);
        break;
    case 146:
        colour = QColor(190, 30, 30);
        break;
    case 147:
        colour = QColor(220, 150, 20);
        break;
    default:
        break;
    }
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = size / 16.0;
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1 * u, 5 * u, 14 * u, 7 * u), u, u);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4 * u, 2 * u, 8 * u, 4 * u));
    p.drawRect(QRectF(4 * u, 10 * u, 8 * u, 5 * u));
    return QIcon(picture);
}

// The language file's Menu section in its code page (UTF-16 when it starts with FF).
void CSystemTray::ReadMenuTexts()
{
    const IniFile file(gDataMgr.ManagerLanguageFile(),
                       CharsetOfCodePage(CDataManager::GetCodePage(gDataMgr.LanguageCode())));
    for (const MenuText& t : kMenuTexts) {
        const std::wstring text = ProfileString(file, L"Menu", t.key, t.max);
        if (!text.empty())
            m_texts[t.key] = text;
    }
}

std::wstring CSystemTray::Label(const std::wstring& key) const
{
    const auto found = m_texts.find(key);
    if (found != m_texts.end())
        return found->second;
    for (const MenuText& t : kMenuTexts)
        if (key == t.key)
            return t.builtIn;
    return {};
}

int CSystemTray::Create(plat::HWND, UINT, const std::wstring& tooltip, int iconResource, int iconSize,
                        UINT iconId)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return 0;
    ReadMenuTexts();
    m_iconId = iconId;
    m_iconResource = App() != nullptr && App()->SmMode() != 0 ? 133 : 149;
    if (iconResource == 133 || iconResource == 149)
        m_iconResource = iconResource;
    m_icon = std::make_unique<QSystemTrayIcon>(IconOf(m_iconResource, iconSize));
    m_icon->setToolTip(QString::fromStdWString(Cut(tooltip, 127)));
    QObject::connect(m_icon.get(), &QSystemTrayIcon::activated,
                     [this](QSystemTrayIcon::ActivationReason why) {
                         if (why == QSystemTrayIcon::Context)
                             OnTrayNotification(m_iconId, WM_RBUTTONUP);
                         else if (why == QSystemTrayIcon::DoubleClick)
                             OnTrayNotification(m_iconId, WM_LBUTTONDBLCLK);
                     });
    m_icon->show();
    m_enabled = true;
    m_hidden = false;
    m_finder.InitializePositionTracking([this] { ShowResource(136); }, static_cast<int>(iconId));
    return 1;
}

std::wstring CSystemTray::Tooltip() const
{
    return m_icon ? m_icon->toolTip().toStdWString() : std::wstring();
}

int CSystemTray::SetTooltipText(const std::wstring& text)
{
    if (!m_enabled)
        return 0;
    m_icon->setToolTip(QString::fromStdWString(Cut(text, 127)));
    return 1;
}

int CSystemTray::SetMenuDefaultItem(UINT item, bool byPosition)
{
    m_defaultItem = item;
    m_defaultByPosition = byPosition;
    return 1;
}

void CSystemTray::RemoveIcon()
{
    if (!m_enabled)
        return;
    m_icon->hide();
    m_icon.reset();
    m_enabled = false;
}

int CSystemTray::ResourceOfType(int type) const
{
    switch (type) {
    case 1:
    case 3:
        return 134;
    case 2:
        return 147;
    case 4:
        return 146;
    default:
        return 149;
    }
}

void CSystemTray::ShowResource(int resource)
{
    m_iconResource = resource;
    if (m_enabled)
        m_icon->setIcon(IconOf(resource, resource == 133 ? 32 : 16));
}

void CSystemTray::SetIconType(int type)
{
    m_iconType = type;
    ShowResource(ResourceOfType(type));
}

void CSystemTray::HideIcon()
{
    if (!m_enabled || m_hidden)
        return;
    m_icon->hide();
    m_hidden = true;
}

void CSystemTray::ShowIcon()
{
    if (!m_enabled || !m_hidden)
        return;
    m_icon->show();
    m_hidden = false;
}

void CSystemTray::Refresh()
{
    HideIcon();
    ShowIcon();
}

void CSystemTray::FindIconPosition()
{
    if (gDataMgr.Values().IsFindPosition == 0)
        return;
    TrayPoint point = m_position;
    const int found = m_finder.GetTrayIconPosition(point);
    if (found == -1)
        return;
    m_position = point;
    ShowResource(App() != nullptr && App()->SmMode() != 0 ? 133 : ResourceOfType(m_iconType));
}

int CSystemTray::IsOldScanProgramInstalled()
{
    const std::filesystem::path folder = plat::programFilesDir();
    if (folder.empty() || App() == nullptr)
        return 0;
    plat::RegKey newer;
    if (newer.open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\" + App()->VendorName() + L"\\Quillan 2", KEY_READ) ==
        ERROR_SUCCESS)
        return 0;
    const std::filesystem::path program =
        folder / "Twain_32" / plat::toUtf8(App()->VendorName()) / "Tolvane.exe";
    m_oldScanVersion = COldwatchApp::GetEXEVersion(plat::fromUtf8(program.string()));
    std::error_code e;
    return std::filesystem::is_regular_file(program, e) ? 1 : 0;
}

int CSystemTray::OnTrayNotification(UINT iconId, UINT mouseMessage)
{
    if (iconId != m_iconId)
        return 0;
    if (mouseMessage == WM_RBUTTONUP)
        ShowMenu(BuildMenu());
    else if (mouseMessage == WM_LBUTTONDBLCLK)
        OnDoubleClick();
    return 1;
}

std::vector<TrayMenuItem> CSystemTray::BuildMenu()
{
    std::vector<TrayMenuItem> items;
    const COldwatchApp* app = App();
    CriticalSectionLock lock(GlobalLock());
    if (CMainFrame::VersionCode() == 1)
        gDefPrnMgr.Refresh();
    const std::size_t printers = gDefPrnMgr.GetSizeOfPrinter();
    const std::wstring defaultPrinter = gDefPrnMgr.GetDefaultPrinterName();
    if (printers < 1) {
        SetTooltipText(Label(L"MGR_ERR_TOOLTIP"));
        if (gDataMgr.GetFatalError() == 0)
            gDataMgr.SetFatalError(1);
    } else {
        SetTooltipText(defaultPrinter);
        recoverFromFatal();
    }
    const bool fatal = gDataMgr.GetFatalError() != 0;
    const OptsValues& v = gDataMgr.Values();
    PrinterInfoManager& info = gDefPrnMgr.PrinterInfo();
    auto add = [&](UINT command, const std::wstring& label) { items.push_back({command, label}); };
    auto separator = [&] { items.push_back({}); };
    auto find = [&](UINT command) -> TrayMenuItem* {
        for (TrayMenuItem& i : items)
            if (i.command == command)
                return &i;
        return nullptr;
    };
    auto grey = [&](UINT command) {
        if (TrayMenuItem* i = find(command))
            i->grey = true;
    };
    auto guideItem = [&](UINT command) {
        if (gDataMgr.LocalHelp() == 1) {
            add(command, Label(L"MGR_GUIDE"));
            return;
        }
        gDataMgr.LoadUserGuideInfo();
        if (gDataMgr.UserGuide() == 1)
            add(command, Label(L"MANUAL"));
    };
    auto jobItem = [&] {
        if (v.IsJobMonitior == 0 && gDataMgr.LoadJobStatusURL() != 1)
            return;
        std::wstring address;
        const bool enabled =
            printers > 0 && gDefPrnMgr.IsValid() != 0 && info.GetIPAddress(defaultPrinter, address);
        items.push_back({kCmdJobMonitor, Label(L"MGR_JOBMONITOR"), !enabled});
    };
    const int smMode = app != nullptr ? app->SmMode() : 0;
    if (smMode == 0) {
        add(kCmdOpen, Label(L"MGR_OPEN"));
        add(kCmdOptions, Label(L"MGR_SETTING"));
        separator();
        add(kCmdDevicePage, Label(L"MGR_PRN_SETTING"));
        if (v.IsTroubleShooting != 0 && v.IsDravonMode == 0)
            guideItem(kCmdHelp);
        if (v.IsBuyNow != 0)
            add(kCmdOrderSupplies, Label(L"MGR_BUYNOW"));
        separator();
        jobItem();
        add(kCmdDriverProperty, Label(L"MGR_DRV_SETTING"));
        if (IsOldScanProgramInstalled()) {
            separator();
            const bool older = m_oldScanVersion.empty() || m_oldScanVersion[0] < L'2';
            add(kCmdScanManager, Label(older ? L"MGR_SCAN_MANAGER_OLD" : L"MGR_SCAN_MANAGER"));
        }
        if (fatal) {
            for (UINT c :
                 {kCmdDriverProperty, kCmdOrderSupplies, kCmdHelp, kCmdDevicePage, kCmdOptions, kCmdOpen})
                grey(c);
        } else {
            info.SetPrinterKey(defaultPrinter);
            std::wstring port;
            if (!info.GetPortName(port)) {
                grey(kCmdDevicePage);
            } else {
                const bool usb = info.IsUSB(port);
                const bool local = usb || PrinterInfoManager::IsLPT(port);
                const bool printing =
                    app != nullptr && app->MainFrame() != nullptr && app->MainFrame()->MonitorPrinting();
                if ((printing && usb) || (local && v.IsRCP == 0))
                    grey(kCmdDevicePage);
                if (v.IsDravonMode != 0 && local)
                    std::erase_if(items, [](const TrayMenuItem& i) { return i.command == kCmdDevicePage; });
            }
        }
    } else if (app != nullptr && app->IsOssin()) {
        add(kCmdOpen, Label(L"MGR_STATUSMONITOR"));
        separator();
        if (v.IsTroubleShooting != 0)
            guideItem(kCmdHelp);
        add(kCmdOssinOrder, Label(L"MGR_ORDER_SUPPLIES"));
        add(kCmdOptions, Label(L"MGR_SETTING"));
        if (fatal)
            for (UINT c : {kCmdOpen, kCmdHelp, kCmdOssinOrder, kCmdOptions})
                grey(c);
    } else {
        if (v.IsTroubleShooting != 0)
            guideItem(kCmdOpen);
        if (v.TarkinCustomMode != 0)
            add(kCmdTarkinOrder, Label(L"MGR_ORDER_SUPPLIES"));
        jobItem();
        add(kCmdOptions, Label(L"MGR_SETTING"));
        if (fatal)
            for (UINT c : {kCmdOpen, kCmdOptions})
                grey(c);
    }
    if (printers >= 1) {
        separator();
        const std::vector<CDefPrnNameMgr::Entry> entries = gDefPrnMgr.Entries();
        for (std::size_t i = 0; i < entries.size(); ++i)
            items.push_back({static_cast<UINT>(kCmdPrinterFirst + i), entries[i].printer, false,
                             entries[i].printer == defaultPrinter});
    }
    separator();
    add(kCmdExit, Label(L"MGR_EXIT"));
    if (TrayMenuItem* open = find(kCmdOpen))
        open->isDefault = true;
    return items;
}

// A popup at the cursor whose choice reaches the main window as its command.
void CSystemTray::ShowMenu(const std::vector<TrayMenuItem>& items)
{
    delete m_menu;
    auto* menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (gDataMgr.IsRightToLeft() != 0)
        menu->setLayoutDirection(Qt::RightToLeft);
    const plat::HWND frame = mainWindow();
    for (const TrayMenuItem& item : items) {
        if (item.command == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdWString(item.label));
        action->setObjectName(QString::number(item.command));
        action->setEnabled(!item.grey);
        action->setCheckable(item.check);
        action->setChecked(item.check);
        if (item.isDefault) {
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            menu->setDefaultAction(action);
        }
        const UINT command = item.command;
        QObject::connect(action, &QAction::triggered,
                         [frame, command] { plat::postMessage(frame, plat::WM_COMMAND, command, 0); });
    }
    m_menu = menu;
    menu->popup(QCursor::pos());
}

void CSystemTray::OnDoubleClick()
{
    const OptsValues& v = gDataMgr.Values();
    if (v.SmMode != 0 && v.IsTroubleShooting == 0)
        return;
    if (CMainFrame::VersionCode() == 1)
        gDefPrnMgr.Refresh();
    SetTooltipText(gDefPrnMgr.GetDefaultPrinterName());
    if (gDefPrnMgr.GetSizeOfPrinter() == 0) {
        if (gDataMgr.GetFatalError() == 0)
            gDataMgr.SetFatalError(1);
    } else {
        recoverFromFatal();
    }
    plat::sendMessage(mainWindow(), plat::WM_COMMAND, kCmdOpen, 0);
}

// The tray icon, the job watch, the polling and the live update.
FrameParts DefaultFrameParts()
{
    FrameParts parts;
    parts.makeTray = [] { return std::make_unique<CSystemTray>(); };
    parts.jobWatch = std::make_unique<CJobWatch>();
    parts.polling = std::make_unique<CScrPrt>();
    parts.liveUpdate = std::make_unique<CLiveUpdate>();
    return parts;
}

} // namespace oldwatch
