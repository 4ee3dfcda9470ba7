// The main dialog's layout, painting and placement: its labels and buttons placed and styled, the
// client area painted into a memory picture, the height by tray count and the place beside the
// taskbar.
#include <QPainter>

#include "CMainDlg.h"
#include "plat/text.h"
#include "statusmon/Logger.h"
#include "statusmonui/DrawingRoutines.h"
#include "statusmonui/TahomaFont.h"
#include "statusmonui/TaskbarScreen.h"

namespace {

// The labels' grey.
const QColor kText(77, 77, 77);

// The system's text flags as Qt's: DT_CENTER 1, DT_RIGHT 2, DT_VCENTER 4, DT_SINGLELINE 0x20.
int qtFormat(unsigned flags)
{
    int out = (flags & 0x1) ? Qt::AlignHCenter : (flags & 0x2) ? Qt::AlignRight : Qt::AlignLeft;
    out |= (flags & 0x4) || (flags & 0x20) ? Qt::AlignVCenter : Qt::AlignTop;
    if (flags & 0x20)
        out |= Qt::TextSingleLine;
    return out;
}

// Window height and button row by tray count (0 for any count outside 1 to 6).
struct Rows {
    int height;
    int buttons;
};
constexpr Rows kRows[7] = {{310, 245}, {390, 328}, {419, 357}, {448, 386},
                           {477, 415}, {506, 444}, {535, 473}};

// The lower band's top by tray count.
constexpr int kBand[7] = {230, 313, 342, 371, 400, 429, 458};

// Wide text as Qt's.
QString qt(const std::wstring& text)
{
    return QString::fromStdString(plat::toUtf8(text));
}

} // namespace

// A label of the dialog with its colour, format (the second in right-to-left) and font.
CTransparentLabel* CMainDlg::label(int id, const QColor& colour, int format, int rtlFormat, const QFont& font)
{
    auto* l = new CTransparentLabel(this);
    l->setObjectName(QString::number(id));
    l->SetTextColor(colour);
    l->SetFormat(qtFormat(m_bRTL ? rtlFormat : format));
    l->setFont(font);
    m_controls[id] = l;
    return l;
}

// Close, the guide, order supplies and alert settings, each clicked to its command.
void CMainDlg::InitializeBmpButton()
{
    const std::pair<int, void (CMainDlg::*)()> buttons[] = {{1, &CMainDlg::OnCloseDialog},
                                                            {1000, &CMainDlg::OnTroubleShooting},
                                                            {1001, &CMainDlg::OnOrderSupplies},
                                                            {1002, &CMainDlg::OnAlertSettings}};
    for (const auto& [id, command] : buttons) {
        if (auto* old = m_controls[id])
            old->deleteLater();
        auto* b = new CBmpBtn(202, 4, {}, this);
        b->setObjectName(QString::number(id));
        b->Initialize();
        connect(b, &QAbstractButton::clicked, this, command);
        m_controls[id] = b;
    }
}

// The fonts, then every label styled and placed (or emptied and hidden until the tray table).
void CMainDlg::InitializeStaticCtrl()
{
    m_normalFont = TahomaFont(13, QFont::Normal);
    m_modelFont = TahomaFont(13, QFont::Bold);
    m_headerFont = TahomaFont(13, QFont::Bold);
    auto place = [](CTransparentLabel* l, int x, int y, int w, int h) {
        l->setGeometry(QRect(client(x, y), QSize(w, h)));
    };
    place(label(1004, kText, 0x804, 0x20806, m_normalFont), 62, 20, 420, 13);
    place(label(1006, kText, 0x822, 0x20820, m_modelFont), 200, 60, 253, 13);
    place(label(1007, kText, 0x822, 0x20820, m_normalFont), 200, 80, 253, 13);
    for (int i = 0; i < 4; ++i) {
        place(label(1008 + i, kText, 0x822, 0x20820, m_normalFont), 184, 109 + 21 * i, 62, 13);
        place(label(1012 + i, kText, 0x822, 0x20820, m_normalFont), 420, 109 + 21 * i, 30, 13);
    }
    place(label(1016, kText, 0x822, 0x20820, m_normalFont), 250, 194, 205, 13);
    auto hidden = [](CTransparentLabel* l) {
        l->SetText({});
        l->hide();
    };
    for (int id = 1017; id <= 1020; ++id)
        hidden(label(id, kText, 0x821, 0x821, m_headerFont));
    for (int id : {1023, 1022, 1021})
        hidden(label(id, kText, 0x820, 0x820, m_normalFont));
    for (int first : {1024, 1028, 1032})
        for (int k = 0; k < 4; ++k)
            hidden(label(first + k, kText, 0x820, 0x20822, m_normalFont));
    for (int id : {1042, 1043, 1044, 1045, 1046, 1047})
        hidden(label(id, kText, 0x820, 0x20822, m_normalFont));
    CTransparentLabel* tag = label(1050, QColor(0, 0, 0), 0x822, 0x20820, m_normalFont);
    place(tag, 250, 212, 205, 13);
    tag->SetText({});
}

// The engine's captions on the toner names, buttons and note.
void CMainDlg::SetControlCaptions()
{
    const SMCaption toners[4] = {SMCaption::Black, SMCaption::Cyan, SMCaption::Magenta, SMCaption::Yellow};
    for (int i = 0; i < 4; ++i)
        if (auto* l = static_cast<CTransparentLabel*>(Control(1008 + i)))
            l->SetText(qt(m_smFactory.Caption(toners[i])));
    const std::pair<int, SMCaption> buttons[] = {{1, SMCaption::Close},
                                                 {1000, SMCaption::UsersGuide},
                                                 {1001, SMCaption::OrderSupplies},
                                                 {1002, SMCaption::Option}};
    for (const auto& [id, caption] : buttons) {
        if (auto* b = static_cast<CBmpBtn*>(Control(id))) {
            b->setText(qt(m_smFactory.Caption(caption)));
            b->SetText(m_smFactory.Caption(caption));
        }
    }
    if (auto* note = static_cast<CTransparentLabel*>(Control(1016)))
        note->SetText(qt(m_smFactory.Caption(SMCaption::EstimatedValue)));
}

// The height for the count, and the four buttons on its row.
bool CMainDlg::ResizeForTrayCount(int trays)
{
    const Rows rows = trays >= 1 && trays <= 6 ? kRows[trays] : kRows[0];
    m_nWindowHeight = rows.height;
    const std::pair<int, std::pair<int, int>> buttons[] = {
        {1, {389, 77}}, {1000, {272, 111}}, {1001, {155, 111}}, {1002, {38, 111}}};
    for (const auto& [id, place] : buttons)
        if (QWidget* b = Control(id))
            b->setGeometry(QRect(client(place.first, rows.buttons), QSize(place.second, 20)));
    return true;
}

// The taskbar's auto-hide state and its edge, from the screen's work area.
void CMainDlg::DetectTaskbarEdge()
{
    const TaskbarScreen screen = TaskbarScreen::Current();
    const QRect bar = screen.Taskbar();
    if (bar.isEmpty() && !screen.remoteSession)
        return;
    m_bTaskbarAutoHide = screen.autoHide;
    const int edge = FindTaskbarEdge(bar);
    const wchar_t* names[] = {L"ABE_LEFT", L"ABE_TOP", L"ABE_RIGHT", L"ABE_BOTTOM"};
    Logger::Instance()->WriteUserLog(edge >= 0 ? names[edge] : L"abd.uEdge not found");
}

// Left and top edges are only told apart; bottom and right ones are recorded for the placement.
int CMainDlg::FindTaskbarEdge(const QRect& taskbar)
{
    const TaskbarScreen screen = TaskbarScreen::Current();
    const int sw = screen.geometry.width();
    const int sh = screen.geometry.height();
    if (screen.remoteSession) {
        const QRect work = screen.available;
        const int right = work.x() + work.width();
        const int bottom = work.y() + work.height();
        if (right < sw && bottom == sh) {
            m_bTaskbarRight = true;
            m_nTaskbarLeft = right;
            return 2;
        }
        if (right == sw && bottom < sh) {
            m_bTaskbarBottom = true;
            m_nTaskbarTop = bottom;
            return 3;
        }
        return -1;
    }
    const int left = taskbar.x();
    const int top = taskbar.y();
    const int right = taskbar.x() + taskbar.width();
    const int bottom = taskbar.y() + taskbar.height();
    if (left == top && bottom > right)
        return 0;
    if (left == top && bottom < right)
        return 1;
    if (top > left) {
        m_bTaskbarBottom = true;
        m_nTaskbarTop = top;
        return 3;
    }
    m_bTaskbarRight = true;
    m_nTaskbarLeft = left;
    return 2;
}

// Beside a bottom or right taskbar, else in the screen's lower right corner.
void CMainDlg::ApplyPlacement()
{
    const int W = kWidth;
    const int H = m_nWindowHeight;
    QPoint at(m_nScreenWidth - W, m_nScreenHeight - H);
    if (m_bTaskbarBottom)
        at = QPoint(m_nScreenWidth - W, m_bTaskbarAutoHide ? m_nScreenHeight - H : m_nTaskbarTop - H);
    else if (m_bTaskbarRight && !m_bTaskbarAutoHide)
        at = QPoint(m_nTaskbarLeft - W, m_nScreenHeight - H);
    setGeometry(QRect(at, QSize(W, H)));
    update();
}

// Sized for no trays, then placed.
bool CMainDlg::PlaceDialogAtTaskbar()
{
    DetectTaskbarEdge();
    const TaskbarScreen screen = TaskbarScreen::Current();
    m_nScreenWidth = screen.geometry.width();
    m_nScreenHeight = screen.geometry.height();
    m_nTrayCount = 0;
    ResizeForTrayCount(0);
    ApplyPlacement();
    return true;
}

// 230 without trays or offline, else the band below the table's rows.
int CMainDlg::LowerBandTop() const
{
    if (m_smFactory.GetIsDisconnected() == 1 || m_nTrayCount < 1 || m_nTrayCount > 6)
        return kBand[0];
    return kBand[m_nTrayCount];
}

// The panel, band, rule, toner box, paper table and printer picture into a memory picture.
void CMainDlg::PaintStatusArea(QPainter& target)
{
    const QRect area = contentsRect();
    QPixmap picture(area.size());
    QPainter p(&picture);
    p.fillRect(QRect(QPoint(0, 0), area.size()), Qt::white);
    p.fillRect(QRect(0, LowerBandTop(), area.width(), area.height() - LowerBandTop()), QColor(245, 245, 245));
    p.setPen(QPen(QColor(189, 189, 189), 1));
    p.drawLine(24, 50, 465, 50);
    p.setPen(QPen(QColor(208, 208, 208), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRect(QPoint(247, 102), QPoint(455, 190)));
    const int n = m_nTrayCount;
    if (n > 0 && n <= 6 && m_smFactory.GetIsDisconnected() != 1) {
        const QRect t(QPoint(24, 230), QPoint(area.width() - 24 - 1, area.height() - 70 - 1));
        p.setBrush(QColor(245, 245, 245));
        p.drawRect(t);
        p.drawRect(QRect(t.topLeft(), QPoint(t.right(), t.bottom() - 29 * n)));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (int row = 0; row < n; row += 2)
            p.drawRect(QRect(QPoint(t.left() + 1, t.top() + 29 + 29 * row), QSize(t.width() - 2, 29)));
        p.setPen(QPen(QColor(208, 208, 208), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(t);
    }
    PaintToners(p);
    // The status icon of the class; none for 3 or above 4.
    const int icons[5] = {211, 212, 213, 0, 211};
    if (m_nStatusClass >= 0 && m_nStatusClass <= 4 && icons[m_nStatusClass] != 0)
        p.drawPixmap(32, 14,
                     QPixmap(QStringLiteral(":/brisel/%1.png").arg(icons[m_nStatusClass])).scaled(24, 24));
    QPixmap printer;
    if (m_bPrinterImageExists && m_smFactory.GetIsDisconnected() != 1)
        printer = LoadPictureFile(m_smFactory.GetPrinterImage(), 184, 144);
    else if (m_smFactory.GetUniversalDriverInstalled() == 1 && !m_smFactory.GetPrinterImage().empty())
        printer = LoadPictureFile(m_smFactory.GetPrinterImage(), 184, 144);
    else
        printer = QPixmap(QStringLiteral(":/brisel/220.bmp"));
    if (!printer.isNull()) {
        SetDcLayout(p, kLayoutLeftToRight);
        const QImage image = printer.toImage();
        printer.setMask(printer.createMaskFromColor(QColor(image.pixel(0, 0)), Qt::MaskInColor));
        p.drawPixmap(14, 68, printer);
    }
    p.end();
    target.drawPixmap(area.topLeft(), picture);
}

// The client area's own picture; the frame paints around it.
void CMainDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintStatusArea(painter);
    painter.translate(contentsRect().topLeft());
    DrawPaperLevels(painter, m_nTrayCount, m_currentTrays);
}
