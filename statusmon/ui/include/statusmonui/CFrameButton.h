// One bitmap button of the dialogs' own caption: its rectangle, its message, its image strip
// (normal, hover and pressed cells side by side) and the hover, press and click logic.
#pragma once

#include <QPoint>
#include <QRect>

class QPainter;
class QWidget;

class CFrameButton {
public:
    // The message, the strips and the frame's shared capture.
    void Setup(unsigned message, int bitmap, int altBitmap, unsigned* capture);
    // Hover, press and click from the pointer at `p` (client coordinates; `offset` makes them the
    // window's) with the buttons held; a click acts on the window. True when its image changed.
    bool Track(QWidget& window, QPoint p, QPoint offset, bool leftDown, bool overWindow);
    // The cell of the current state, its top-left pixel transparent.
    void Draw(QPainter& painter) const;
    // Maximises or restores the window (the maximise button only).
    void ToggleMaximize(QWidget& window);
    // 2 pressed while held, 1 hovered, 0 normal.
    int State() const;
    bool Exists() const { return m_nBitmap != 0; }

    QRect m_rc;
    unsigned m_uiMsg = 0;
    int m_nBitmap = 0;
    int m_nAltBitmap = 0;
    unsigned* m_capture = nullptr;
    bool m_bPressed = false;
    bool m_bHover = false;
    bool m_bMaximize = false;

private:
    // What a click on the button does.
    void Act(QWidget& window);
};

// The messages a caption button carries.
inline constexpr unsigned WM_HELP_FRAME = 83;
inline constexpr unsigned WM_CLOSE_FRAME = 16;
inline constexpr unsigned WM_MINFRAME = 1134;
inline constexpr unsigned WM_MAXRESFRAME = 1144;
