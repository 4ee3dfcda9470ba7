#include "controls/IDialogHost.h"

#include <atomic>

namespace {

// The host of an application without a UI manager: nothing is answered or shown.
class NoHost : public IDialogHost {
public:
    int OnExternalEvent(const std::wstring&, const std::wstring&, const std::wstring&,
                        std::wstring& reply) override
    {
        reply.clear();
        return 0;
    }
    int ShowMessageBox(const std::wstring&, unsigned, QWidget*) override { return 0; }
    int ShowLocalizedMessageBox(const std::wstring&, unsigned, QWidget*) override { return 0; }
    int ShowMessageBoxWithTags(const std::wstring&, const std::wstring&, const std::wstring&, unsigned,
                               QWidget*) override
    {
        return 0;
    }
    bool GetLocalizedText(const std::wstring&, std::wstring&) override { return false; }
    bool GetLocalizedTextWithTags(const std::wstring&, const std::wstring&, const std::wstring&,
                                  std::wstring&) override
    {
        return false;
    }
    bool IsRightToLeft() override { return false; }
    std::wstring SkinFilePath() override { return {}; }
    std::wstring OemProperty(const std::wstring&) override { return {}; }
    SelectedDevice GetSelectedDevice() override { return {}; }
    std::wstring SnmpCommunityName() override { return {}; }
};

NoHost g_noHost;
std::atomic<IDialogHost*> g_host{nullptr};

} // namespace

// The host set, else the one that answers nothing.
IDialogHost* DialogHost()
{
    IDialogHost* host = g_host.load();
    return host != nullptr ? host : &g_noHost;
}

// Sets or clears the process-wide host.
void SetDialogHost(IDialogHost* host)
{
    g_host.store(host);
}

// The short enough translation, else the text.
std::wstring DialogText(const std::wstring& text)
{
    std::wstring out;
    if (DialogHost()->GetLocalizedText(text, out) && out.size() < 255)
        return out;
    return text;
}
