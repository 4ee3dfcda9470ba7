// The main dialog's paper tray table: the tray records in the status document's order, the header,
// the rows' names, sizes and capacities, and each row's level picture.
#include <QPainter>

#include <algorithm>
#include <tuple>

#include "CMainDlg.h"
#include "plat/text.h"
#include "statusmon/Logger.h"
#include "statusmonui/TaskbarScreen.h"

namespace {

// The row labels of rows 1 to 6: names, sizes, capacities.
constexpr int kNames[6] = {1024, 1025, 1026, 1027, 1042, 1043};
constexpr int kSizes[6] = {1032, 1033, 1034, 1035, 1046, 1047};
constexpr int kCapacities[6] = {1028, 1029, 1030, 1031, 1044, 1045};

// Row n's y (1 to 6).
int rowY(int n)
{
    return 268 + 29 * (n - 1);
}

// Wide text as Qt's.
QString qt(const std::wstring& text)
{
    return QString::fromStdString(plat::toUtf8(text));
}

// The whole record compared: name, size, level and capacity.
bool sameRow(const PaperTrayInfo& a, const PaperTrayInfo& b)
{
    return a.trayName == b.trayName && a.paperSize == b.paperSize && a.level == b.level &&
           a.capacity == b.capacity;
}

} // namespace

// The share of the capacity in fifths; a capacity of 0 has no share.
int CMainDlg::PaperLevelBitmap(std::uint32_t level, std::uint32_t capacity)
{
    if (level == 0 || capacity == 0)
        return 204;
    const auto percent = static_cast<std::int32_t>((level * 100u) / capacity);
    if (percent <= 0)
        return 204;
    if (percent <= 20)
        return 205;
    if (percent <= 40)
        return 206;
    if (percent <= 60)
        return 207;
    if (percent <= 80)
        return 208;
    return 209;
}

// Each name of the document's tray order takes the first record of that name.
void CMainDlg::OrderTrays(const CParser& parser, int count, const Trays& read, Trays& ordered)
{
    count = std::min(count, 6);
    ordered = Trays{};
    int j = 0;
    for (int k = 0; k < count; ++k) {
        const std::wstring name = parser.GetTrayOrderName(k);
        Logger::Instance()->WriteUserLog(L"XML tray order -> %ls", name.c_str());
        if (name.empty() || read[k].trayName.empty())
            continue;
        for (int p = 0; p < count; ++p) {
            if (read[p].trayName != name)
                continue;
            PaperTrayInfo& out = ordered[j++];
            out.capacity = read[p].capacity;
            out.level = read[p].level;
            out.trayName = read[p].trayName;
            out.paperSize = read[p].paperSize;
            if (!read[p].feedDimension.empty())
                out.feedDimension = read[p].feedDimension;
            if (!read[p].crossFeedDimension.empty())
                out.crossFeedDimension = read[p].crossFeedDimension;
            break;
        }
    }
}

// The USB engine's trays, or the network reader's.
bool CMainDlg::ReadTrays(int count, Trays& read)
{
    read = Trays{};
    if (m_byPortKind == 1) {
        const auto& trays = m_smFactory.GetTrays();
        for (int i = 0; i < 6 && count > 0; ++i) {
            read[i].capacity = trays[i].nCapacity;
            read[i].level = trays[i].nLevel;
            read[i].paperSize = trays[i].szPaperSize;
            read[i].trayName = trays[i].szTrayName;
        }
        return true;
    }
    if (!m_trayReader || !m_trayReader->InitializePaperTray(count))
        return false;
    if (count > 0)
        read = m_trayReader->GetTrays();
    return true;
}

// A new reader for the connection, the ordered records, the dialog sized for them and the table.
bool CMainDlg::CheckTrayPaperSupport()
{
    return ApplyTrayTable(ReadTrayTable(true), true);
}

// The trays read again; the rows redrawn only when one of them changed.
bool CMainDlg::UpdateTrayInfoDynamically()
{
    return ApplyTrayTable(ReadTrayTable(false), false);
}

// The table is listed when the document has a tray list and the printer is connected (and, for a
// later read of a network printer, its reader was made); then its rows are read.
CMainDlg::TrayReading CMainDlg::ReadTrayTable(bool fresh)
{
    TrayReading reading;
    if (m_smFactory.GetHasTrayList() != 1 || m_smFactory.GetIsDisconnected() == 1)
        return reading;
    std::lock_guard<std::mutex> l(m_trayReadLock);
    if (fresh) {
        const std::wstring& agent = m_byPortKind == 1 ? m_strPortName : m_strAddress;
        m_trayReader = std::make_unique<CTrayPaper>(agent, m_smFactory.GetCommunity(),
                                                    m_smFactory.GetHasTrayList(), m_byPortKind);
    } else if (m_byPortKind != 1 && !m_trayReader) {
        return reading;
    }
    reading.listed = true;
    reading.count = std::min(m_smFactory.GetTrayCount(), 6);
    if (m_trayReader)
        m_trayReader->SetTrayCount(reading.count);
    reading.read = ReadTrays(reading.count, reading.rows);
    if (!reading.read && fresh)
        m_trayReader.reset();
    return reading;
}

// The read's rows in the document's order, the dialog sized and the table drawn.
bool CMainDlg::ApplyTrayTable(const TrayReading& reading, bool fresh)
{
    if (fresh) {
        DetectTaskbarEdge();
        const TaskbarScreen screen = TaskbarScreen::Current();
        m_nScreenWidth = screen.geometry.width();
        m_nScreenHeight = screen.geometry.height();
    }
    if (!reading.listed) {
        if (!fresh)
            return false;
        m_nTrayPaperCounts = m_nTrayCount = 0;
        ResizeForTrayCount(0);
        HidePaperTable();
        ApplyPlacement();
        return true;
    }
    m_nTrayPaperCounts = reading.count;
    if (!reading.read) {
        Logger::Instance()->WriteUserLog(L"Failed to get PaperTrayInfo on MainDlg.\n");
        if (!fresh)
            return false;
        m_nTrayPaperCounts = m_nTrayCount = 0;
        ResizeForTrayCount(0);
        ApplyPlacement();
        return false;
    }
    const int count = reading.count;
    OrderTrays(m_smFactory.Parser(), count, reading.rows, m_currentTrays);
    if (fresh) {
        m_shownTrays = m_currentTrays;
        m_nTrayCount = count;
        ResizeForTrayCount(count);
        ApplyPlacement();
        DrawPaperTableHeaderCaptions(count);
        DrawPaperTableRows(count, m_currentTrays);
        return true;
    }
    bool same = true;
    for (int i = 0; i < count; ++i)
        same = same && sameRow(m_currentTrays[i], m_shownTrays[i]);
    if (same)
        return false;
    update();
    DrawPaperTableHeaderCaptions(count);
    DrawPaperTableRows(count, m_currentTrays);
    m_shownTrays = m_currentTrays;
    return true;
}

// The four headers and the three separators.
bool CMainDlg::DrawPaperTableHeaderCaptions(int count)
{
    if (count < 0 || count > 6 || m_smFactory.GetIsDisconnected() == 1) {
        Logger::Instance()->WriteUserLog(L"Failed to get tray count on DrawPaperTableHeaderCaptions");
        return false;
    }
    const std::tuple<int, SMCaption, QRect> headers[] = {
        {1017, SMCaption::Tray, QRect(25, 238, 109, 25)},
        {1019, SMCaption::PaperSize, QRect(134, 238, 110, 25)},
        {1018, SMCaption::Capacity, QRect(244, 238, 110, 25)},
        {1020, SMCaption::PaperLevel, QRect(354, 238, 110, 25)}};
    for (const auto& [id, caption, place] : headers) {
        auto* l = static_cast<CTransparentLabel*>(Control(id));
        l->SetText(qt(m_smFactory.Caption(caption)));
        l->setGeometry(QRect(client(place.x(), place.y()), place.size()));
        l->show();
    }
    const std::pair<int, int> separators[] = {{1023, 132}, {1022, 242}, {1021, 352}};
    for (const auto& [id, x] : separators) {
        auto* l = static_cast<CTransparentLabel*>(Control(id));
        l->SetBitmap(201);
        l->setGeometry(QRect(client(x, 233), QSize(1, 25)));
        l->show();
    }
    return true;
}

// Each row's display name, translated paper size and capacity (blank where the printer gave none);
// the rows above the count hidden.
bool CMainDlg::DrawPaperTableRows(int count, const Trays& trays)
{
    auto hideFrom = [this](int first) {
        for (int i = first; i < 6; ++i)
            for (const int* ids : {kNames, kSizes, kCapacities})
                if (QWidget* w = Control(ids[i]))
                    w->hide();
    };
    if (count < 0 || count > 6 || m_smFactory.GetIsDisconnected() == 1) {
        hideFrom(0);
        return false;
    }
    for (int n = 1; n <= count; ++n) {
        const PaperTrayInfo& r = trays[n - 1];
        auto* name = static_cast<CTransparentLabel*>(Control(kNames[n - 1]));
        name->SetText(qt(m_smFactory.GetTrayDisplayName(r.trayName)));
        name->setGeometry(QRect(client(50, rowY(n)), QSize(75, 20)));
        name->show();
        std::wstring code = r.paperSize;
        const std::wstring size =
            m_smFactory.Parser().GetPaperSize(code, m_byPortKind, &r.feedDimension, &r.crossFeedDimension);
        auto* paper = static_cast<CTransparentLabel*>(Control(kSizes[n - 1]));
        // Without a language file there is no translation, and the size keeps its own text.
        const std::wstring translated = m_smFactory.GetGeneralMessageText(m_strLang, size);
        paper->SetText(qt(translated.empty() ? size : translated));
        paper->setGeometry(QRect(client(170, rowY(n)), QSize(75, 20)));
        paper->show();
        auto* capacity = static_cast<CTransparentLabel*>(Control(kCapacities[n - 1]));
        capacity->SetText(r.capacity == PaperTrayInfo::kNotRead ? QString() : QString::number(r.capacity));
        capacity->setGeometry(QRect(client(290, rowY(n)), QSize(70, 20)));
        capacity->show();
    }
    hideFrom(count);
    return true;
}

// Each row's level picture at (370, y - 3), magenta left out; none for a tray whose level or
// capacity the printer did not give.
bool CMainDlg::DrawPaperLevels(QPainter& painter, int count, const Trays& trays)
{
    if (count < 0 || count > 6 || m_smFactory.GetIsDisconnected() == 1)
        return false;
    for (int n = 1; n <= count; ++n) {
        if (trays[n - 1].level == PaperTrayInfo::kNotRead || trays[n - 1].capacity == PaperTrayInfo::kNotRead)
            continue;
        QPixmap bar(QStringLiteral(":/brisel/%1.bmp")
                        .arg(PaperLevelBitmap(static_cast<std::uint32_t>(trays[n - 1].level),
                                              static_cast<std::uint32_t>(trays[n - 1].capacity))));
        if (bar.isNull())
            continue;
        bar.setMask(bar.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
        painter.drawPixmap(370, 265 + 29 * (n - 1), bar);
    }
    return true;
}

// The headers, separators and rows hidden; the whole client area painted again.
void CMainDlg::HidePaperTable()
{
    for (int id : {1017, 1018, 1019, 1020, 1023, 1022, 1021})
        if (QWidget* w = Control(id))
            w->hide();
    for (int i = 0; i < 6; ++i)
        for (const int* ids : {kNames, kSizes, kCapacities})
            if (QWidget* w = Control(ids[i]))
                w->hide();
    update();
}
