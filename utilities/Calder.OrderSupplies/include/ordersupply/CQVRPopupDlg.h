// The supplies program's screen in a window of its own: the page of the screen's logic class on
// the bridge view "popup:<screen id>", skinned, in the bottom-right corner of the screen, sized and
// titled by its page. Run modally: it ends with the end request (message 1025), message 1035, Esc
// or the close box. Published on the window bus, so a second start can ask it forward.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "alertpage/PagePopup.h"
#include "plat/msgwindow.h"
#include "platbus/window.h"

class QEventLoop;

namespace OrderSupply {

class CQVRPopupDlg : public Alert::PagePopup {
public:
    // Appends the text lParam points at to the return text, then closes.
    static constexpr unsigned kEndDialog = 1025;
    // Hands the picture path to the page ("UpdateImage").
    static constexpr unsigned kUpdateImage = 1026;
    static constexpr unsigned kShow = 1034;
    static constexpr unsigned kClose = 1035;
    // The gaps to the screen's right and bottom edges.
    static constexpr int kRightGap = 2;
    static constexpr int kBottomGap = 30;
    // The class the window is published under.
    static constexpr const wchar_t* kWindowClass = L"OrderSupplies";

    // Asks the screen's logic class for its page and registers with the UI manager.
    explicit CQVRPopupDlg(std::wstring screenId, QWidget* parent = nullptr);
    // Leaves the UI manager and the window bus.
    ~CQVRPopupDlg() override;

    // Initialises, shows and runs the window until it closes.
    void RunModal();
    // Loads the page, skins the window, places it and sets its reading direction.
    bool OnInitDialog();
    // The page has loaded: the window takes its size (320 x 240 without one) keeping its
    // bottom-right corner and its title, an OEM property when it names one, translated; with a
    // device asked for on the command line the page selects it.
    void OnDocumentComplete(const std::wstring& title, int width, int height) override;
    // Messages 1025, 1026 (wParam: a wide text pointer), 1034 and 1035; each answers 0.
    long SendMessageToWindow(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // Message 1026 from any thread: a copy of the path crosses to the GUI thread in a queued call,
    // where the screen's window (when there is one) hands it to its page.
    static void PostPicture(std::wstring path);
    // Closes the window; its modal run ends.
    void EndWindow();

    bool Published() const { return publication_.published(); }

protected:
    // Esc and the close box end the run.
    void Cancelled() override { EndWindow(); }

private:
    // Publishes the window under its class and caption, once.
    void Publish();

    bool ended_ = false;
    QEventLoop* loop_ = nullptr;
    plat::MessageWindow window_;
    plat::bus::WindowPublication publication_;
};

} // namespace OrderSupply
