#include "CLumoWizard.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

#include <cstdlib>

#include "CLumoDialog.h"
#include "CLumoProgressCtrl.h"
#include "LumoText.h"
#include "plat/registry.h"

namespace lumo {
namespace {

// The page area: its child windows, the pages', always fill it.
class CLumoWraper : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        for (QObject* child : children())
            if (child->isWidgetType())
                static_cast<QWidget*>(child)->setGeometry(rect());
    }
};

DWORD number(const std::wstring& text)
{
    return static_cast<DWORD>(std::wcstoul(text.c_str(), nullptr, 10));
}

} // namespace

void StoreHandOver(const HandOver& h)
{
    plat::RegKey key;
    if (key.create(HKEY_CURRENT_USER, kHandOverKey, KEY_WRITE) != ERROR_SUCCESS)
        return;
    const std::pair<const wchar_t*, const std::wstring*> texts[] = {
        {L"Address", &h.Address}, {L"MDL", &h.MDL}, {L"MFG", &h.MFG},
        {L"ProductName", &h.ProductName}, {L"DeviceID", &h.DeviceID}};
    for (const auto& [name, value] : texts)
        if (!value->empty())
            key.setString(name, *value);
    if (!h.ConnectionType.empty())
        key.setDword(L"ConnectionType", number(h.ConnectionType));
    if (!h.DeviceSelect.empty())
        key.setDword(L"DeviceSelect", number(h.DeviceSelect));
}

CLumoWizard::CLumoWizard(QWidget* owner)
    : QDialog(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                         Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("Lumora"));
    auto face = [this] { return FaceColour(); };
    Add(new OwnerDrawnStatic(this, [this](QPainter& g, const QRect& r) { DrawHeader(g, r); }), 2007, 0, 0, 393, 26, sizeX);
    Add(new PictureButton(this, 220, face), 2001, 399, 1, 26, 23, moveX);
    Add(new PictureButton(this, 222, face), 2002, 428, 1, 26, 23, moveX);
    Add(new PictureButton(this, 224, face), 2003, 457, 1, 26, 23, moveX);
    auto* area = new CLumoWraper(this);
    area->setFrameShape(QFrame::Box);
    m_area = area;
    Add(area, 202, 0, 26, 490, 295, sizeX | sizeY);
    Add(new OwnerDrawnStatic(this, [this](QPainter& g, const QRect& r) { DrawStatus(g, r); }), 2009, 0, 321, 242, 26,
        sizeX | moveY);
    Add(new CLumoProgressCtrl(this), 2010, 5, 325, 233, 18, sizeX | moveY);
    Add(new QPushButton(QStringLiteral("Func1"), this), 2004, 247, 325, 70, 18, moveX | moveY);
    Add(new QPushButton(QStringLiteral("Func2"), this), 2005, 341, 325, 70, 18, moveX | moveY);
    auto* func3 = new QPushButton(QStringLiteral("Func3"), this);
    func3->setDefault(true);
    Add(func3, 2006, 414, 325, 70, 18, moveX | moveY);
    for (int id = 2001; id <= 2006; ++id)
        if (auto* b = findChild<QAbstractButton*>(QString::number(id), Qt::FindDirectChildrenOnly))
            connect(b, &QAbstractButton::clicked, this, [this, id] { Command(id); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] { Command(2003); });
    m_startSize = DialogRect(font(), 0, 0, 490, 347).size();
    resize(m_startSize);
}

CLumoWizard::~CLumoWizard()
{
    JoinHelp(true);
    ShutDownPages();
    StopEngines();
    ScanBusy(false);
}

QWidget* CLumoWizard::Add(QWidget* w, int id, int x, int y, int cx, int cy, int flags)
{
    w->setObjectName(QString::number(id));
    const QRect r = DialogRect(font(), x, y, cx, cy);
    w->setGeometry(r);
    m_placed.push_back({w, r, flags});
    return w;
}

void CLumoWizard::SetHandOver(const HandOver& handOver, bool given)
{
    m_handOver = handOver;
    m_hasHandOver = given;
}

bool CLumoWizard::InitDialog()
{
    PrepareDialog(this, 102, kWizardFonts);
    setWindowIcon(ProgramIcon());
    setWindowTitle(QString::fromStdWString(LoadString(102)));
    if (m_hasHandOver)
        StoreHandOver(m_handOver);
    setMinimumSize(m_startSize);
    m_homeMessage = plat::registerWindowMessage(kHomeMessage);
    m_capsMessage = plat::registerWindowMessage(L"GetCaps for LumoEngine");
    m_window.create();
    CreateThemeService();
    StartEngines();
    if (FAILED(PushHomePage(plat::com::makeObject<CLumoDialog>())))
        return false;
    SetUpTips();
    plat::bus::WindowOptions options;
    options.x11Id = static_cast<std::uint64_t>(winId());
    options.comeForward = [this] { ActivateWindow(this); };
    m_publication.publish(m_window.handle(), kWindowClass, windowTitle().toStdWString(), options);
    return true;
}

// Proportional growth: each control moves and grows by its share of the change.
void CLumoWizard::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int dx = width() - m_startSize.width();
    const int dy = height() - m_startSize.height();
    for (const Placed& p : m_placed) {
        QRect r = p.start;
        if (p.flags & moveX)
            r.translate(dx, 0);
        if (p.flags & moveY)
            r.translate(0, dy);
        if (p.flags & sizeX)
            r.setWidth(r.width() + dx);
        if (p.flags & sizeY)
            r.setHeight(r.height() + dy);
        p.widget->setGeometry(r);
    }
    PlaceSearchHint();
}

} // namespace lumo
