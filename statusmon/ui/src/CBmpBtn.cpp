#include "statusmonui/CBmpBtn.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "plat/text.h"
#include "statusmonui/BitmapPainter.h"
#include "statusmonui/DrawingRoutines.h"
#include "statusmonui/TahomaFont.h"

namespace {

// The strip of the program's resources by its number.
QPixmap strip(int id)
{
    return QPixmap(QStringLiteral(":/brisel/%1.bmp").arg(id));
}

// One image of the strip.
QPixmap image(int id, int index, int w, int h)
{
    return strip(id).copy(index * w, 0, w, h);
}

} // namespace

// Hover is followed; the caption is the button's own.
CBmpBtn::CBmpBtn(int stripBmp, int margin, const std::wstring& text, QWidget* parent)
    : QPushButton(parent), m_nStripBmp(stripBmp), m_nMargin(margin), m_strText(text)
{
    setAttribute(Qt::WA_Hover, true);
}

// A quarter of the strip's width, its whole height.
int CBmpBtn::Initialize()
{
    const QPixmap s = strip(m_nStripBmp);
    if (s.isNull())
        return 0;
    m_nImageW = s.width() / 4;
    m_nImageH = s.height();
    return 1;
}

// Kept and shown.
void CBmpBtn::SetText(const std::wstring& text)
{
    m_strText = text;
    update();
}

// Pushed, else hover, else disabled, else normal; focus changes nothing.
int CBmpBtn::ImageIndex() const
{
    if (isDown())
        return 2;
    if (underMouse())
        return 1;
    if (!isEnabled())
        return 3;
    return 0;
}

// Grey when disabled, blue over a dark image, dark grey over a light one.
QColor CBmpBtn::CaptionColor() const
{
    if (!isEnabled())
        return QColor(195, 195, 195);
    const QImage img = image(m_nStripBmp, ImageIndex(), m_nImageW, m_nImageH).toImage();
    const QColor sample = img.isNull() ? QColor(Qt::white) : QColor(img.pixel(m_nMargin, m_nMargin));
    return sample.red() + sample.green() + sample.blue() <= 384 ? QColor(20, 81, 132) : QColor(46, 46, 46);
}

// The state's image in nine slices, the caption centred over it, and the focus frame.
void CBmpBtn::paintEvent(QPaintEvent*)
{
    if (m_nImageW == 0)
        Initialize();
    QPainter painter(this);
    SetDcLayout(painter, kLayoutLeftToRight);
    QPixmap face = image(m_nStripBmp, ImageIndex(), m_nImageW, m_nImageH);
    if (!face.isNull())
        BitmapPainter{painter, face}.DrawNineSlice(0, 0, width(), height(), m_nMargin, nullptr);
    if (!text().left(258).isEmpty()) {
        painter.setFont(TahomaFont(13, QFont::Normal));
        painter.setPen(CaptionColor());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                         QString::fromStdString(plat::toUtf8(m_strText)));
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
