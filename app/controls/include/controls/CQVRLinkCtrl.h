// A link-looking button that tells its parent about a click instead of opening an address.
#pragma once

#include <QPushButton>

#include <functional>

namespace QVR::UI {

class CQVRLinkCtrl : public QPushButton {
public:
    explicit CQVRLinkCtrl(int id, const QString& text = QString(), QWidget* parent = nullptr);

    int Id() const { return m_id; }
    // When set, a click goes on as a plain button click and the parent gets no command.
    void SetDefaultClickProcess(bool on) { m_defaultClickProcess = on; }
    // Handles a click; true when it was consumed here.
    bool OnClicked();

    // Takes the parent's commands: the control's id and the clicked notification (1).
    void SetCommandHandler(std::function<void(int id, int code)> handler) { m_command = std::move(handler); }

private:
    std::function<void(int, int)> m_command;
    int m_id;
    bool m_defaultClickProcess = false;
};

} // namespace QVR::UI
