// The wizard's only top-level window: header strip and three small buttons at the top, the page area,
// the status strip, the progress bar and three function buttons at the bottom. Controls are named by
// their ids; they grow and move in proportion to the window (its first size is its least).
#pragma once

#include <QDialog>
#include <QRect>

#include <map>
#include <memory>

#include "LumoEntry.h"
#include "plat/msgwindow.h"
#include "platbus/window.h"

namespace lumo {

inline constexpr wchar_t kHandOverKey[] = L"Software\\ORVELScan\\CALDER Lumora";

// Writes the non-empty fields of a hand-over: texts as REG_SZ, the connection type and the device
// choice as REG_DWORD.
void StoreHandOver(const HandOver& handOver);

class CLumoWizard : public QDialog {
public:
    explicit CLumoWizard(QWidget* owner = nullptr);
    ~CLumoWizard() override;

    void SetHandOver(const HandOver& handOver, bool given);
    const HandOver& GetHandOver() const { return m_handOver; }

    // Start-up: texts, fonts, layout, the stored hand-over and the bus publication.
    bool InitDialog();
    // The window's id in the wizard's table, as the 32-bit number services and notifications carry.
    plat::HWND Handle() const { return m_window.handle(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum Resize { sizeX = 1, sizeY = 2, moveX = 4, moveY = 8 };
    struct Placed {
        QWidget* widget;
        QRect start;
        int flags;
    };
    QWidget* Add(QWidget* w, int id, int x, int y, int cx, int cy, int flags);

    HandOver m_handOver;
    bool m_hasHandOver = false;
    QSize m_startSize;
    std::vector<Placed> m_placed;
    plat::MessageWindow m_window;
    plat::bus::WindowPublication m_publication;
};

} // namespace lumo
