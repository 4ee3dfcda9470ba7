// Hover balloons for a dialog's controls: the mouse resting on a control shows the dialog's text for
// it after a second and hides it after nine, unless the mouse is on the balloon; the control under
// the mouse is the hot one, for buttons that paint a hover state. One application event filter
// watches the mouse for every dialog that uses it; the timers run on the process's clock.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace lumo {

class LumoBalloon;

// A one-shot deadline on the process's clock, looked at by a short Qt timer while it runs.
class ClockTimer {
public:
    explicit ClockTimer(std::function<void()> fired);
    void Start(std::uint64_t ms);
    void Kill();
    bool Running() const { return m_poll.isActive(); }

private:
    std::function<void()> m_fired;
    std::uint64_t m_due = 0;
    QTimer m_poll;
};

class CAxDialogTool : public QObject {
public:
    // The dialog's text of a control by its id (empty: no balloon) and what a link in it does.
    using TextOf = std::function<std::wstring(int id)>;
    using LinkOf = std::function<void(int id)>;
    static constexpr std::uint64_t kShowMs = 1000;
    static constexpr std::uint64_t kHideMs = 9000;

    CAxDialogTool(QWidget* dialog, TextOf text, LinkOf link = {}, int maxWidth = 200);
    ~CAxDialogTool() override;

    // The control under the mouse while it and the window are enabled; null when none.
    QWidget* Hot() const { return m_hot; }
    // The control the balloon is armed or shown for; 0 when none.
    int CurrentTool() const { return m_current; }
    LumoBalloon* Balloon() const { return m_balloon; }

    // The mouse moved to the point (screen coordinates).
    void MouseMoved(const QPoint& global);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Register();
    void Unregister();
    void Forget();
    QWidget* ChildAt(const QPoint& global) const;
    bool OverBalloon(const QPoint& global) const;
    void ShowTimer();
    void HideTimer();
    void LinkClicked();

    QWidget* m_dialog;
    TextOf m_text;
    LinkOf m_link;
    LumoBalloon* m_balloon;
    QPointer<QWidget> m_hot;
    int m_current = 0;
    QPoint m_corner;
    QPoint m_cursor;
    ClockTimer m_show;
    ClockTimer m_hide;
    bool m_registered = false;
};

} // namespace lumo
