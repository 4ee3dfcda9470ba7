// The controls the wizard draws itself: the picture buttons at the top, the header and the status
// strip, and the program's pictures they show.
#pragma once

#include <QColor>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <functional>
#include <vector>

namespace lumo {

// The program's picture of that number at its size (null for another number): 203 the header's
// separator, 204 the logo strip, 220 to 225 the Home, Info and Help buttons (normal, disabled),
// 226 and 227 the connected and not connected status icons, 650 and 651 the About box's collage and
// lettering.
QPixmap Picture(int id);
// The program's icon (icon group 101) at 16, 32 and 48 pixels.
QIcon ProgramIcon();

// COLORREF (0x00BBGGRR) as a colour.
inline QColor FromColorRef(unsigned long c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// A static whose painting is the owner's.
class OwnerDrawnStatic : public QLabel {
public:
    using Paint = std::function<void(QPainter&, const QRect&)>;
    OwnerDrawnStatic(QWidget* parent, Paint paint) : QLabel(parent), m_paint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Paint m_paint;
};

// A button showing its picture (one more for the disabled picture) on the face colour, shifted by a
// pixel while pressed.
class PictureButton : public QPushButton {
public:
    PictureButton(QWidget* parent, int picture, std::function<QColor()> face)
        : QPushButton(parent), m_picture(picture), m_face(std::move(face))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_picture;
    std::function<QColor()> m_face;
};

// One text of the header's breadcrumb.
struct HeaderText {
    QString text;
    int points;
    bool bold;
    QColor colour;
};

// The text cut after a whole word with an ellipsis so that it fits the width.
QString CutAtWord(const QString& text, const QFontMetrics& metrics, int width);

} // namespace lumo
