// A push button drawn from four pictures: normal, hover, pressed and disabled.
#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QString>

class CQVRImageButton : public QPushButton {
public:
    // The picture a paint shows.
    enum class Face { Base, Normal, Hover, Pressed, Disabled };

    explicit CQVRImageButton(QWidget* parent = nullptr);

    // Loads the four pictures by resource name; the normal one's size becomes the button's. Always true.
    bool LoadBitmaps(const QString& normal, const QString& hover, const QString& pressed,
                     const QString& disabled);
    // Resizes the button to its pictures without moving it.
    void SizeToBitmap();
    // The picture the next paint shows (Base when nothing was loaded).
    Face CurrentFace() const;
    bool IsHovered() const { return m_hover; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_hoverBitmap;
    QPixmap m_pressed;
    QPixmap m_disabled;
    bool m_hover = false;
    int m_width = 0;
    int m_height = 0;
    int m_loaded = 0;
};
