// A popup page's window: the page of the screen's logic class on the bridge view "popup:<screen
// id>", sized and titled by its page once it has loaded (a title naming an OEM property "^[oem...]^"
// shows the property, then the text is translated). Esc and the close box cancel; what a cancel
// does is the program's.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "bridge/PageObject.h"
#include "uimanager/HtmlView.h"

class CWebPane;

namespace Alert {

class IUIManager;
class OemQueries;

class PagePopup : public QWidget {
public:
    static constexpr int kDefaultWidth = 320;
    static constexpr int kDefaultHeight = 240;

    // Asks the screen's logic class for its page; the pane hands the page the script object; the
    // OEM values name the title.
    PagePopup(std::wstring screenId, IUIManager& manager, OemQueries& oem, PageObject* dispatch,
              QWidget* parent);

    // The page has loaded: the window takes its size (a width of 320 and a height of 240 where the
    // page gives none) keeping its bottom-right corner, and its title.
    virtual void OnDocumentComplete(const std::wstring& title, int width, int height);
    // Calls a function of the page.
    IHtmlView::ScriptCall CallScript(const std::wstring& method, DISPPARAMS* params, VARIANT* result);

    const std::wstring& ScreenId() const { return screenId_; }
    const std::wstring& ReturnText() const { return returnText_; }
    const std::wstring& PageAddress() const { return page_; }
    const QString& ViewName() const { return view_; }

    // The title with an OEM property "^[oem...]^" in it replaced by the property's value.
    static std::wstring WithOemProperty(const std::wstring& title,
                                        const std::function<std::wstring(const std::wstring&)>& property);

protected:
    // Esc and the close box.
    virtual void Cancelled() = 0;

    // The page into the pane (once a page is known and the bridge runs).
    void NavigateToPage();

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    std::wstring returnText_;

private:
    // Asks the connected page for its title and size.
    void ReportLoad();

    IUIManager& manager_;
    OemQueries& oem_;
    std::wstring screenId_;
    std::wstring page_;
    QString view_;
    CWebPane* pane_ = nullptr;
    bool navigationAllowed_ = false;
};

} // namespace Alert
