// The status monitor dialogs' own frame, a mix-in of the dialog class T (a frameless QWidget):
// a 3-pixel border and a 26-pixel caption painted from a frame bitmap in nine slices, the window
// text in white in the caption, the corners cut by the window's mask, bitmap caption buttons, a
// caption drag that moves the window and a double click on the icon area that closes it. The dialog
// calls InitFrame once and hands every event to FrameEvent after its own handling.
#pragma once

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "statusmon/Logger.h"
#include "statusmonui/CFrameButton.h"
#include "statusmonui/DrawingRoutines.h"
#include "statusmonui/TahomaFont.h"

template <class T> class CFrameDlgT {
public:
    static constexpr int BORDER_W = 3;
    static constexpr int CAPTION_H = 26;
    static constexpr int ICON_W = 2;
    // The height of the system's sizing frame, below which the caption's top is no icon area.
    static constexpr int kSizingFrame = 4;

    // The frame bitmaps of both states and the caption buttons' strips (0: no such button).
    CFrameDlgT(int activeBmp, int inactiveBmp, int closeBmp, int minBmp, int maxBmp, int restoreBmp,
               int helpBmp)
        : m_nActiveBmp(activeBmp), m_nInactiveBmp(inactiveBmp), m_nHelpBmp(helpBmp), m_nCloseBmp(closeBmp),
          m_nMinBmp(minBmp), m_nMaxBmp(maxBmp)
    {
        m_help.Setup(WM_HELP_FRAME, helpBmp, 0, &m_uiCapture);
        m_close.Setup(WM_CLOSE_FRAME, closeBmp, 0, &m_uiCapture);
        m_min.Setup(WM_MINFRAME, minBmp, 0, &m_uiCapture);
        m_max.Setup(WM_MAXRESFRAME, maxBmp, restoreBmp, &m_uiCapture);
    }
    virtual ~CFrameDlgT() = default;

    // No system frame; the client lies inside the border and the caption; the pointer is followed.
    void InitFrame()
    {
        QWidget& w = window();
        w.setWindowFlag(Qt::FramelessWindowHint, true);
        w.setContentsMargins(BORDER_W, CAPTION_H, BORDER_W, BORDER_W);
        w.setMouseTracking(true);
    }

    // The frame's part of one event, after the dialog's own handling; true when it is consumed.
    bool FrameEvent(QEvent* event)
    {
        QWidget& w = window();
        switch (event->type()) {
        case QEvent::Resize:
            OnSize();
            return false;
        case QEvent::Paint: {
            QPainter painter(&w);
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            DrawFrame(painter, &region, m_bActive);
            return false;
        }
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            m_bActive = event->type() == QEvent::WindowActivate;
            w.update();
            return false;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            TrackButtons(at - QPoint(BORDER_W, CAPTION_H), (mouse->buttons() & Qt::LeftButton) != 0, true);
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
                at.y() < CAPTION_H && !onButton(at) && w.windowHandle())
                w.windowHandle()->startSystemMove();
            return false;
        }
        case QEvent::Leave:
            TrackButtons(QPoint(-1000, -1000), false, false);
            return false;
        case QEvent::MouseButtonDblClick:
            OnDoubleClick(static_cast<QMouseEvent*>(event)->position().toPoint());
            return true;
        default:
            return false;
        }
    }

    // The window's outline (a rectangle with its corners cut) and the close button's place.
    void CalculateFrame()
    {
        m_bCalculated = true;
        const int W = window().width();
        const int H = window().height();
        Logger::Instance()->WriteDebugLine(L"[AUTOMATA] CalculateFrame / nW = %d, nH = %d", W, H);
        const int points[20][2] = {{0, 3},     {1, 2},         {1, 1},         {2, 1},         {3, 0},
                                   {W - 3, 0}, {W - 2, 1},     {W - 1, 1},     {W - 1, 2},     {W, 3},
                                   {W, H - 3}, {W - 1, H - 3}, {W - 1, H - 1}, {W - 3, H - 1}, {W - 3, H},
                                   {3, H},     {3, H - 1},     {1, H - 1},     {1, H - 3},     {0, H - 3}};
        m_ptRegion.clear();
        for (const auto& p : points)
            m_ptRegion << QPoint(p[0], p[1]);
        m_close.m_rc = QRect(QPoint(W - 24, 6), QPoint(W - 8 - 1, 20 - 1));
    }

    // The border, caption, buttons and caption text, each piece only where the region needs it.
    void DrawFrame(QPainter& painter, const QRegion* region, bool active)
    {
        // The outline only: a mask set while painting would ask for another paint.
        if (!m_bCalculated)
            CalculateFrame();
        QPixmap bitmap(QStringLiteral(":/brisel/%1.bmp").arg(active ? m_nActiveBmp : m_nInactiveBmp));
        if (bitmap.isNull() || bitmap.width() <= 6 || bitmap.height() <= 29)
            return;
        const int W = window().width();
        const int H = window().height();
        const int bw = bitmap.width();
        const int bh = bitmap.height();
        const int mirror = SetDcLayout(painter, kLayoutLeftToRight) == kLayoutRightToLeft ? W : 0;
        auto piece = [&](int x, int y, int pw, int ph, int sx, int sy) {
            if (pw > 0 && ph > 0 && RectTouchesRegion(region, x, y, pw, ph, nullptr, mirror))
                painter.drawPixmap(x, y, bitmap, sx, sy, pw, ph);
        };
        piece(0, 0, 3, 26, 0, 0);
        for (int x = 3; x < W - 3; x += bw - 6)
            piece(x, 0, std::min(bw - 6, W - 3 - x), 26, 3, 0);
        piece(W - 3, 0, 3, 26, bw - 3, 0);
        for (int y = 26; y < H - 3; y += bh - 29) {
            const int h = std::min(bh - 29, H - 3 - y);
            piece(0, y, 3, h, 0, 26);
            piece(W - 3, y, 3, h, bw - 3, 26);
        }
        piece(0, H - 3, 3, 3, 0, bh - 3);
        for (int x = 3; x < W - 3; x += bw - 6)
            piece(x, H - 3, std::min(bw - 6, W - 3 - x), 3, 3, bh - 3);
        piece(W - 3, H - 3, 3, 3, bw - 3, bh - 3);
        for (CFrameButton* b : {&m_close, &m_help, &m_min, &m_max})
            if (b->Exists())
                b->Draw(painter);
        const QString text = window().windowTitle().left(258);
        if (text.isEmpty())
            return;
        const QFont font = TahomaFont(13, QFont::Bold);
        const int cx = QFontMetrics(font).horizontalAdvance(text);
        if (!RectTouchesRegion(region, 3, 0, ((cx + 5) / (bw - 6) + 1) * (bw - 6), 26, nullptr, mirror))
            return;
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(15, 7, W, CAPTION_H), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }

    // Every existing button, close first, updated from the pointer.
    void TrackButtons(QPoint client, bool leftDown, bool overWindow)
    {
        for (CFrameButton* b : {&m_close, &m_help, &m_min, &m_max})
            if (b->Exists() && b->Track(window(), client, QPoint(BORDER_W, CAPTION_H), leftDown, overWindow))
                window().update(b->m_rc);
    }

    const QPolygon& Outline() const { return m_ptRegion; }
    const CFrameButton& CloseButton() const { return m_close; }
    unsigned Capture() const { return m_uiCapture; }

protected:
    int m_nActiveBmp;
    int m_nInactiveBmp;
    int m_nHelpBmp;
    int m_nCloseBmp;
    int m_nMinBmp;
    int m_nMaxBmp;
    bool m_bActive = false;
    unsigned m_uiCapture = 0;
    CFrameButton m_help;
    CFrameButton m_close;
    CFrameButton m_min;
    CFrameButton m_max;
    QPolygon m_ptRegion;
    bool m_bCalculated = false;

private:
    // The dialog this frame belongs to.
    T& window() { return static_cast<T&>(*this); }
    // Whether a window point is on an existing button.
    bool onButton(QPoint at) const
    {
        for (const CFrameButton* b : {&m_close, &m_help, &m_min, &m_max})
            if (b->Exists() && b->m_rc.contains(at))
                return true;
        return false;
    }
    // The outline laid out and the corners cut.
    void OnSize()
    {
        Logger::Instance()->WriteDebugLine(L"[AUTOMATA] CFrameDlgT OnSize /");
        CalculateFrame();
        window().setMask(QRegion(m_ptRegion, Qt::WindingFill));
    }
    // The icon area (client x 0 or 1 in the caption, below the sizing frame) closes the window;
    // elsewhere in the caption the maximise button, when there is one, toggles.
    void OnDoubleClick(QPoint at)
    {
        const QPoint client = at - QPoint(BORDER_W, CAPTION_H);
        Logger::Instance()->WriteDebugLine(L"[AUTOMATA] OnNcLButtonDblClk");
        if (client.x() + BORDER_W < ICON_W + BORDER_W && client.x() + BORDER_W >= BORDER_W &&
            client.y() + CAPTION_H < CAPTION_H && client.y() + CAPTION_H >= kSizingFrame) {
            Logger::Instance()->WriteDebugLine(L"[AUTOMATA] OnNcLButtonDblClk / ICON AREA");
            window().close();
        } else if (client.y() < 0 && m_max.Exists()) {
            Logger::Instance()->WriteDebugLine(L"[AUTOMATA] OnNcLButtonDblClk / No ICON AREA");
            m_max.ToggleMaximize(window());
        } else {
            Logger::Instance()->WriteDebugLine(L"[AUTOMATA] OnNcLButtonDblClk / N/A");
        }
    }
};
