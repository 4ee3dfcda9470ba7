// A static control that the panes use as a framed strip: a frame of a colour or a brush, of a
// given width and height, around its whole client rectangle.
#pragma once

#include <QBrush>
#include <QWidget>

class CPPHtmlStatic : public QWidget {
public:
    explicit CPPHtmlStatic(QWidget* parent = nullptr);

    // The frame's brush and its width (left, right) and height (top, bottom).
    void SetFrameBrush(const QBrush& brush, int width, int height);
    void SetFrameColor(const QColor& colour, int width, int height);
    // Frames the whole client rectangle.
    void SetFrameRect();
    const QBrush& FrameBrush() const { return m_brush; }
    bool IsFramed() const { return m_framed; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QBrush m_brush;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    bool m_framed = false;
};
