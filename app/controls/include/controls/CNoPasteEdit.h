// A line edit into which nothing can be pasted: not from the keyboard, the context menu, the
// middle button or a drop. Typing and setText work as usual.
#pragma once

#include <QLineEdit>

class CNoPasteEdit : public QLineEdit {
public:
    explicit CNoPasteEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
