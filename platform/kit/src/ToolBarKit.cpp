#include "kit/ToolBarKit.h"

#include <QAction>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>

namespace kit {

// An empty, fixed toolbar.
ToolBarKit::ToolBarKit(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(24, 24));
}

// Nothing of its own to release.
ToolBarKit::~ToolBarKit() = default;

// Counts the items.
int ToolBarKit::GetButtonCount() const
{
    return static_cast<int>(m_items.size());
}

// Drops the item and its action.
bool ToolBarKit::DeleteButton(int index)
{
    if (index < 0 || index >= GetButtonCount())
        return false;
    QAction* action = actions().at(index);
    removeAction(action);
    delete action;
    m_items.erase(m_items.begin() + index);
    return true;
}

// Appends a separator or a button that reports its command when pressed.
void ToolBarKit::AddButton(const TBBUTTON& button)
{
    m_items.push_back(button);
    if ((button.fsStyle & TBSTYLE_SEP) != 0) {
        addSeparator();
        return;
    }
    auto* action = new QAction(this);
    action->setData(button.idCommand);
    action->setEnabled((button.fsState & TBSTATE_ENABLED) != 0);
    if (button.iBitmap >= 0 && button.iBitmap < static_cast<int>(m_images.size()))
        action->setIcon(QIcon(m_images[static_cast<std::size_t>(button.iBitmap)]));
    const int id = button.idCommand;
    connect(action, &QAction::triggered, this, [this, id] {
        if (m_onCommand)
            m_onCommand(id);
    });
    addAction(action);
    if (QWidget* widget = widgetForAction(action))
        widget->installEventFilter(this);
}

// Copies the item's description.
bool ToolBarKit::GetButton(int index, TBBUTTON& out) const
{
    if (index < 0 || index >= GetButtonCount())
        return false;
    out = m_items[static_cast<std::size_t>(index)];
    return true;
}

// Finds the first button with the command.
int ToolBarKit::CommandToIndex(int id) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if ((m_items[i].fsStyle & TBSTYLE_SEP) == 0 && m_items[i].idCommand == id)
            return static_cast<int>(i);
    return -1;
}

// Labels on the right of the pictures for the selective option, below them for plain labels.
void ToolBarKit::SetTextOptions(TextOption option, bool update)
{
    m_textOption = option;
    switch (option) {
    case TextOption::NoTextLabels:
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        break;
    case TextOption::TextLabels:
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        break;
    case TextOption::SelectiveTextOnRight:
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        break;
    }
    if (update) {
        applyLabels();
        adjustSize();
    }
}

// The label as it is.
std::wstring ToolBarKit::ShownLabel(const std::wstring& label) const
{
    return label;
}

// The record of an item gives its label by index; a "&" shows as itself.
void ToolBarKit::applyLabels()
{
    const QList<QAction*> all = actions();
    for (int i = 0; i < all.size() && i < GetButtonCount(); ++i) {
        if ((m_items[static_cast<std::size_t>(i)].fsStyle & TBSTYLE_SEP) != 0)
            continue;
        QString text;
        if (m_textOption != TextOption::NoTextLabels && static_cast<std::size_t>(i) < m_ToolBarInfo.size())
            text = QString::fromStdWString(ShownLabel(m_ToolBarInfo[static_cast<std::size_t>(i)].btnText));
        all[i]->setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
        all[i]->setToolTip(QString());
    }
}

// The shown text without the doubled marks.
QString ToolBarKit::ShownText(int index) const
{
    const QList<QAction*> all = actions();
    if (index < 0 || index >= all.size() || all[index]->isSeparator())
        return {};
    return all[index]->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// The tool button that shows the item.
QToolButton* ToolBarKit::ButtonAt(int index) const
{
    const QList<QAction*> all = actions();
    if (index < 0 || index >= all.size() || all[index]->isSeparator())
        return nullptr;
    return qobject_cast<QToolButton*>(widgetForAction(all[index]));
}

// A button's tooltip comes from the handler, by the button's command id.
bool ToolBarKit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QToolBar::eventFilter(watched, event);
    auto* button = qobject_cast<QToolButton*>(watched);
    std::wstring text;
    if (button == nullptr || button->defaultAction() == nullptr || !m_onToolTip ||
        !m_onToolTip(button->defaultAction()->data().toInt(), text)) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), QString::fromStdWString(text), button);
    return true;
}

} // namespace kit
