// The balloons of the wizard and its home page: one frameless popup with a title and its icon, a text
// whose <A> parts are links, and a close button when asked for.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace lumo {

class LumoBalloon : public QWidget {
public:
    // Owned by the dialog; its root owner is the dialog's window.
    LumoBalloon(QWidget* dialog, int maxWidth, bool closeButton);

    // The title (empty: none), with the information icon when asked.
    void SetTitle(const QString& title, bool infoIcon);
    // The text; "<A>...</A>" marks a link.
    void SetText(const QString& text);
    QString Text() const;
    // Shows it with its corner at the point (screen coordinates).
    void ShowAt(const QPoint& corner);

    // A link in the text was clicked; the close button was pressed.
    std::function<void()> onLink;
    std::function<void()> onClosed;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A close command on the balloon goes to its root owner; the balloon only hides.
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* m_dialog;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_text;
    QToolButton* m_close = nullptr;
    QString m_plain;
};

} // namespace lumo
