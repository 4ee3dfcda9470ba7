// The wizard's progress bar, painted by itself: a light-blue bar on white inside an outline with cut
// corners, the caption and the percentage across it in a colour that flips where the bar lies.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace lumo {

class CLumoProgressCtrl : public QWidget {
public:
    static constexpr QRgb kBar = qRgb(0x3E, 0xB5, 0xFF);
    static constexpr QRgb kBackground = qRgb(0xFF, 0xFF, 0xFF);
    static constexpr int kBlockPercent = 20;

    explicit CLumoProgressCtrl(QWidget* parent = nullptr);

    // The range packed as the bar's messages carry it: low 16 bits the minimum, high 16 bits the maximum.
    void SetRange(std::uint32_t packed);
    void SetRange32(int minimum, int maximum);
    void SetPos(int position);
    void SetMarquee(bool on);
    void SetText(const QString& text);

    int Pos() const { return m_position; }
    QString Text() const { return m_text; }
    // The text drawn across the bar: the caption, " - " and the percentage.
    QString ShownText() const;
    // The share of the range the position stands at; 0 for an empty range.
    double Fraction() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_position = 0;
    int m_minimum = 0;
    int m_maximum = 100;
    bool m_marquee = false;
    QString m_text;
    std::optional<QFont> m_font;
};

} // namespace lumo
