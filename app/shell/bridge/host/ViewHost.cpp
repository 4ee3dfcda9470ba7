#include "ViewHost.h"

#include <QLabel>
#include <cstdlib>

namespace {

ViewHost* g_host = nullptr;

} // namespace

// Creates the host on first use.
ViewHost* ViewHost::Instance()
{
    if (g_host == nullptr)
        g_host = new ViewHost();
    return g_host;
}

// Deletes the host; the bridge closes every page.
void ViewHost::DestroyInstance()
{
    delete g_host;
    g_host = nullptr;
}

// Loopback bridge with a fresh token.
bool ViewHost::Start(const std::filesystem::path& pages, const std::vector<std::filesystem::path>& roots)
{
    auto server = std::make_unique<BridgeServer>(pages, roots);
    if (!server->Start())
        return false;
    server_ = std::move(server);
    return true;
}

// The test setting names the file the bridge writes its addresses to.
bool ViewHost::BrowserMode()
{
    const char* file = std::getenv(BridgeServer::kTestFileVariable);
    return file != nullptr && *file != 0;
}

// A web view from the factory; a named placeholder otherwise.
ViewHost::Pane ViewHost::MakePane(const QString& view, QWidget* parent)
{
    if (server_ && factory_ && !BrowserMode())
        return factory_(*this, view, parent);
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("view:") + view);
    label->setAlignment(Qt::AlignCenter);
    label->setText(BrowserMode() ? QStringLiteral("(shown in the browser)") : QString());
    return {label, {}};
}

// Registers the hooks with the bridge and records the owner.
bool ViewHost::Attach(const QString& view, const void* owner, BridgeServer::ViewHooks hooks)
{
    if (!server_)
        return false;
    auto it = owners_.find(view);
    const bool moved = it != owners_.end() && it->second != owner;
    if (moved)
        server_->UnregisterView(view);
    if (server_->RegisterView(view, std::move(hooks)))
        owners_[view] = owner;
    return moved;
}

// Unregisters only the owner's view.
void ViewHost::Detach(const QString& view, const void* owner)
{
    auto it = owners_.find(view);
    if (!server_ || it == owners_.end() || it->second != owner)
        return;
    owners_.erase(it);
    server_->UnregisterView(view);
}

// "http://127.0.0.1:<port>/<token>/<view>/..." only.
bool ViewHost::IsViewUrl(const QString& view, const QUrl& url) const
{
    if (!server_)
        return false;
    const QString prefix =
        server_->BaseUrl() + QString::fromLatin1(QUrl::toPercentEncoding(view)) + QLatin1Char('/');
    const QString plain = server_->BaseUrl() + view + QLatin1Char('/');
    const QString text = url.toString(QUrl::FullyEncoded);
    return text.startsWith(prefix) || text.startsWith(plain);
}
