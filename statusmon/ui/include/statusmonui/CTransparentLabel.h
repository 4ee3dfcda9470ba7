// A label that shows the dialog behind it: its text in its colour and format, or a picture of the
// program's resources centred and squeezed into it.
#pragma once

#include <QPixmap>
#include <QWidget>

class CTransparentLabel : public QWidget {
    Q_OBJECT

public:
    explicit CTransparentLabel(QWidget* parent = nullptr);
    // The label's text.
    void SetText(const QString& text);
    const QString& Text() const { return m_text; }
    void SetTextColor(const QColor& color);
    // Qt alignment and wrapping flags (single line by default).
    void SetFormat(int format);
    // A picture of the program's resources shown in place of the text; 0 removes it.
    void SetBitmap(int id);
    // A picture given whole (the printer's picture).
    void SetPixmap(const QPixmap& picture);
    const QColor& TextColor() const { return m_crText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_crText = Qt::black;
    int m_uFormat = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    QPixmap m_hBitmap;
};
