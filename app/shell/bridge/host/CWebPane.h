// A pane of a frame that shows one bridge view: the web view (or the browser-test placeholder) and
// the view as the UI manager and the tab bar see it.
#pragma once

#include <QWidget>
#include <memory>

#include "ViewHost.h"
#include "bridge/BridgeView.h"

class CWebPane : public QWidget {
    Q_OBJECT
public:
    // The page takes the pane's width; a page wider than that scrolls in its own view.
    CWebPane(const QString& view, BridgeServer::ViewHooks hooks, QWidget* parent = nullptr);
    ~CWebPane() override;

    // Gives the bridge view to this pane again (its frame is shown); a view that another pane held
    // reloads this pane's last page, allowed by `permit`.
    void Attach(const std::function<void()>& permit = {});
    // The view behind the bridge; null when the program runs without one.
    BridgeView* View() const { return view_.get(); }
    // The web view or placeholder.
    QWidget* Content() const { return content_; }
    const QString& Name() const { return name_; }

private:
    QString name_;
    BridgeServer::ViewHooks hooks_;
    std::unique_ptr<BridgeView> view_;
    QWidget* content_ = nullptr;
    QUrl lastPage_;
};
