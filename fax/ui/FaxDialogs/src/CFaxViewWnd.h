// The preview's page view: the current page of the image drawn 1:1 into a page cache when the page
// changes, then stretched smoothly into the largest box of the pages' reference size that fits the
// view, so that every page is scaled alike.
#pragma once

#include "CFaxPageImage.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>

// The place of a page of `page` pixels in the client rectangle, every page scaled as the largest
// (`reference`) fits; an empty rectangle when there is nothing to place. Integer division.
QRect FaxPageDisplayRect(const QRect& client, QSize page, QSize reference);

class CFaxViewWnd : public QWidget {
public:
    static constexpr int kControlId = 8675;

    explicit CFaxViewWnd(QWidget* parent);

    // Takes the image (not owned) and its reference size; no image, or one whose last operation
    // failed, is ignored.
    void SetImage(CFaxPageImage* image);
    // Renders the current page into the page cache, lays it out and repaints at once.
    void UpdatePage();
    void UpdateLayout();

    QSize ReferenceSize() const { return reference_; }
    QSize RenderedSize() const { return rendered_; }
    QRect DisplayRect() const { return display_; }
    const QImage& PageCache() const { return cache_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    CFaxPageImage* image_ = nullptr;
    QSize reference_{0, 0};
    QSize rendered_{0, 0};
    QImage cache_;
    QRect display_;
};
