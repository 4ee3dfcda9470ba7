#include "controls/CQVRLinkCtrl.h"

#include <QApplication>
#include <QCursor>

namespace QVR::UI {

// A flat, underlined button with a hand cursor.
CQVRLinkCtrl::CQVRLinkCtrl(int id, const QString& text, QWidget* parent) : QPushButton(text, parent), m_id(id)
{
    setObjectName(QString::number(id));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

// A disabled link consumes the click; otherwise the parent gets the command under a wait cursor.
bool CQVRLinkCtrl::OnClicked()
{
    if (!isEnabled())
        return true;
    if (m_defaultClickProcess) {
        update();
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_command)
        m_command(m_id, 1);
    QApplication::restoreOverrideCursor();
    update();
    return true;
}

} // namespace QVR::UI
