// An owner-drawn strip filled with a two-colour gradient; it draws no text.
#pragma once

#include <QColor>
#include <QWidget>

namespace QVR::UI::Library {

class CJStatic : public QWidget {
public:
    static constexpr QColor kStart{217, 217, 243};
    static constexpr QColor kEnd{105, 105, 105};

    explicit CJStatic(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace QVR::UI::Library
