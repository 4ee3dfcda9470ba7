#include "CAxDialogTool.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "LumoBalloon.h"
#include "plat/clock.h"

namespace lumo {
namespace {

constexpr int kPollMs = 20;

// The dialogs that show balloons, and the filter that hands them the mouse while there are any.
class MouseWatch : public QObject {
public:
    static MouseWatch& Get()
    {
        static MouseWatch* watch = new MouseWatch;
        return *watch;
    }
    void Add(CAxDialogTool* tool)
    {
        if (m_tools.empty())
            qApp->installEventFilter(this);
        m_tools.push_back(tool);
    }
    void Remove(CAxDialogTool* tool)
    {
        m_tools.erase(std::remove(m_tools.begin(), m_tools.end(), tool), m_tools.end());
        if (m_tools.empty())
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every move reaches a window first; its widgets see it only when they track the mouse.
        if (event->type() == QEvent::MouseMove && watched->isWindowType()) {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            const std::vector<CAxDialogTool*> tools = m_tools;
            for (CAxDialogTool* tool : tools)
                if (std::find(m_tools.begin(), m_tools.end(), tool) != m_tools.end())
                    tool->MouseMoved(global);
        }
        return false;
    }

private:
    std::vector<CAxDialogTool*> m_tools;
};

int idOf(const QWidget* w)
{
    return w ? w->objectName().toInt() : 0;
}

} // namespace

ClockTimer::ClockTimer(std::function<void()> fired) : m_fired(std::move(fired))
{
    m_poll.setInterval(kPollMs);
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
        if (plat::tickMs() < m_due)
            return;
        m_poll.stop();
        m_fired();
    });
}

void ClockTimer::Start(std::uint64_t ms)
{
    m_due = plat::tickMs() + ms;
    m_poll.start();
}

void ClockTimer::Kill()
{
    m_poll.stop();
}

CAxDialogTool::CAxDialogTool(QWidget* dialog, TextOf text, LinkOf link, int maxWidth)
    : QObject(dialog), m_dialog(dialog), m_text(std::move(text)), m_link(std::move(link)),
      m_balloon(new LumoBalloon(dialog, maxWidth, false)), m_show([this] { ShowTimer(); }),
      m_hide([this] { HideTimer(); })
{
    m_balloon->setObjectName(QStringLiteral("tip"));
    m_balloon->onLink = [this] { LinkClicked(); };
    dialog->installEventFilter(this);
    if (dialog->isVisible())
        Register();
}

CAxDialogTool::~CAxDialogTool()
{
    Unregister();
}

void CAxDialogTool::Register()
{
    if (!m_registered)
        MouseWatch::Get().Add(this);
    m_registered = true;
}

void CAxDialogTool::Unregister()
{
    if (m_registered)
        MouseWatch::Get().Remove(this);
    m_registered = false;
}

void CAxDialogTool::Forget()
{
    m_balloon->hide();
    m_current = 0;
    m_show.Kill();
    m_hide.Kill();
}

bool CAxDialogTool::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dialog) {
        if (event->type() == QEvent::Show) {
            Register();
        } else if (event->type() == QEvent::Hide) {
            Unregister();
            Forget();
        }
    }
    return false;
}

// The dialog's own control at the point, hidden or not; the dialog itself between its controls.
QWidget* CAxDialogTool::ChildAt(const QPoint& global) const
{
    const QPoint at = m_dialog->mapFromGlobal(global);
    if (!m_dialog->rect().contains(at))
        return nullptr;
    const QObjectList& children = m_dialog->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!(*it)->isWidgetType())
            continue;
        auto* w = static_cast<QWidget*>(*it);
        if (!w->isWindow() && w->geometry().contains(at))
            return w;
    }
    return m_dialog;
}

bool CAxDialogTool::OverBalloon(const QPoint& global) const
{
    return m_balloon->isVisible() && m_balloon->geometry().contains(global);
}

void CAxDialogTool::MouseMoved(const QPoint& global)
{
    m_cursor = global;
    if (OverBalloon(global))
        return;
    QWidget* child = ChildAt(global);
    QWidget* root = m_dialog->window();
    if (child != m_hot) {
        if (m_hot && m_hot->parentWidget() == m_dialog)
            m_hot->update();
        m_hot = child && child->isEnabled() && root->isEnabled() ? child : nullptr;
        if (m_hot && m_hot->parentWidget() == m_dialog)
            m_hot->update();
    }
    if (!child || child == m_dialog || child->isHidden() || !root->isEnabled()) {
        Forget();
        return;
    }
    if (idOf(child) == m_current)
        return;
    m_balloon->hide();
    m_corner = child->mapToGlobal(QPoint(0, child->height())) + QPoint(10, -24);
    m_current = idOf(child);
    m_show.Start(kShowMs);
    m_hide.Start(kHideMs);
}

void CAxDialogTool::ShowTimer()
{
    QWidget* child = ChildAt(m_cursor);
    if (!child || child == m_dialog || !child->isVisible() || m_current == 0)
        return;
    // The tip's text buffer holds 8192 characters.
    const std::wstring text = m_text(m_current).substr(0, 8191);
    if (text.empty())
        return;
    m_balloon->SetText(QString::fromStdWString(text));
    m_balloon->ShowAt(m_corner);
}

void CAxDialogTool::HideTimer()
{
    if (!OverBalloon(m_cursor))
        m_balloon->hide();
}

void CAxDialogTool::LinkClicked()
{
    m_balloon->hide();
    const int id = m_current;
    m_current = 0;
    m_hide.Kill();
    if (m_link)
        m_link(id);
}

} // namespace lumo
