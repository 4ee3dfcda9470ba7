// A push button drawn from pictures: one while the pointer is over it, one otherwise, each with a
// transparent colour; its text is drawn over the picture in the colour of its state.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>

class CButtonST : public QPushButton {
public:
    // Colour indices: background and text with the pointer in, out, and with the focus.
    enum {
        BTNST_COLOR_BK_IN = 0,
        BTNST_COLOR_FG_IN,
        BTNST_COLOR_BK_OUT,
        BTNST_COLOR_FG_OUT,
        BTNST_COLOR_BK_FOCUS,
        BTNST_COLOR_FG_FOCUS,
        BTNST_MAX_COLORS
    };
    // Alignments of picture and text.
    enum { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT, ST_ALIGN_HORIZ_RIGHT, ST_ALIGN_OVERLAP };

    explicit CButtonST(QWidget* parent = nullptr);

    // The pictures with the pointer over the button and otherwise, each drawn without its
    // transparent colour.
    void SetBitmaps(const QPixmap& in, const QColor& transparentIn, const QPixmap& out,
                    const QColor& transparentOut);
    void SetAlign(int align, bool repaint = true);
    // Sets one of the colours; false for an unknown index.
    bool SetColor(int index, const QColor& colour, bool repaint = true);
    QColor GetColor(int index) const;
    // Takes the size of the picture shown otherwise.
    void SizeToContent();
    int Align() const { return m_align; }
    bool IsHovered() const { return m_hover; }
    // The picture the next paint shows.
    const QPixmap& CurrentPicture() const;
    // The text colour the next paint uses.
    QColor CurrentTextColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The picture with its transparent colour masked out.
    static QPixmap masked(const QPixmap& picture, const QColor& transparent);

    QPixmap m_in;
    QPixmap m_out;
    QColor m_colors[BTNST_MAX_COLORS];
    int m_align = ST_ALIGN_HORIZ;
    bool m_hover = false;
};
