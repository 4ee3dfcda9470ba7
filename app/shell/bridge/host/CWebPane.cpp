#include "CWebPane.h"

#include <QVBoxLayout>

// Makes the pane's content and gives it the view.
CWebPane::CWebPane(const QString& view, BridgeServer::ViewHooks hooks, QWidget* parent)
    : QWidget(parent), name_(view), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("pane:") + view);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ViewHost* host = ViewHost::Instance();
    ViewHost::Pane pane = host->MakePane(view, nullptr);
    content_ = pane.widget;
    if (pane.load)
        hooks_.load = [this, load = pane.load](const QUrl& url) {
            lastPage_ = url;
            load(url);
        };
    content_->setParent(this);
    layout->addWidget(content_);
    if (BridgeServer* server = host->Server())
        view_ = std::make_unique<BridgeView>(*server, view);
    Attach();
}

// Leaves the bridge when this pane still owns the view.
CWebPane::~CWebPane()
{
    ViewHost::Instance()->Detach(name_, this);
}

// Registers the hooks under the view's name; the last page comes back when the view was elsewhere.
void CWebPane::Attach(const std::function<void()>& permit)
{
    ViewHost* host = ViewHost::Instance();
    if (host->Attach(name_, this, hooks_) && !lastPage_.isEmpty()) {
        if (permit)
            permit();
        host->Server()->Navigate(name_, lastPage_.toString().toStdWString());
    }
}
