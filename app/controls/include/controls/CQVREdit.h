// A line edit whose background has a colour its owner chooses; until one is chosen it keeps the
// owner's normal colours. The text colour is left alone.
#pragma once

#include <QColor>
#include <QLineEdit>

#include <optional>

class CQVREdit : public QLineEdit {
public:
    explicit CQVREdit(QWidget* parent = nullptr);

    // Paints the background in the colour from now on; may be called any number of times.
    void SetBackgroundColor(const QColor& colour);
    // The chosen colour; none before the first SetBackgroundColor.
    std::optional<QColor> BackgroundColor() const { return colour_; }

private:
    std::optional<QColor> colour_;
};
