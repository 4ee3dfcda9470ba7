// The preview's page view.
#include "CFaxViewWnd.h"

#include <QPainter>
#include <QPalette>

QRect FaxPageDisplayRect(const QRect& client, QSize page, QSize reference)
{
    const int w = page.width(), h = page.height();
    const int rw = reference.width(), rh = reference.height();
    if (w <= 0 || h <= 0 || rw <= 0 || rh <= 0 || client.isEmpty())
        return {};
    // Edges as the window rectangles have them: right and bottom one past the last pixel.
    const int left = client.left(), top = client.top();
    const int right = left + client.width(), bottom = top + client.height();
    int bw = client.width();
    int bh = static_cast<int>(static_cast<long long>(bw) * rh / rw);
    if (client.height() < bh) {
        bh = client.height();
        bw = static_cast<int>(static_cast<long long>(bh) * rw / rh);
    }
    const int dw = static_cast<int>(static_cast<long long>(bw) * w / rw);
    const int dh = static_cast<int>(static_cast<long long>(bh) * h / rh);
    const int x0 = (left + right - dw) / 2, y0 = (top + bottom - dh) / 2;
    const int x1 = (left + right + dw) / 2, y1 = (top + bottom + dh) / 2;
    return QRect(QPoint(x0, y0), QSize(x1 - x0, y1 - y0));
}

CFaxViewWnd::CFaxViewWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(kControlId));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

void CFaxViewWnd::SetImage(CFaxPageImage* image)
{
    if (!image || !image->LastOk())
        return;
    image_ = image;
    reference_ = GetMaxPageSize(image);
}

void CFaxViewWnd::UpdatePage()
{
    rendered_ = {0, 0};
    if (!image_)
        return;
    rendered_ = image_->CurrentSize();
    cache_ = QImage();
    QImage page = image_->Decode();
    if (page.isNull()) {
        rendered_ = {0, 0};
    } else {
        cache_ = QImage(rendered_, QImage::Format_RGB32);
        cache_.fill(Qt::white);
        QPainter p(&cache_);
        p.drawImage(QPoint(0, 0), page);
    }
    UpdateLayout();
    repaint();
}

void CFaxViewWnd::UpdateLayout()
{
    if (!image_)
        return;
    const QRect r = FaxPageDisplayRect(rect(), image_->CurrentSize(), reference_);
    if (!r.isEmpty())
        display_ = r;
}

void CFaxViewWnd::resizeEvent(QResizeEvent*)
{
    UpdateLayout();
}

void CFaxViewWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = display_;
    const QRect inner(r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2);
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (r.isEmpty())
        return;
    if (cache_.isNull()) {
        p.fillRect(inner, Qt::white);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(inner, cache_);
    }
    p.setPen(QPen(palette().color(QPalette::Dark), 0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}
