#include "controls/IDialogHost.h"

#include "common/StringUtil.h"
#include "credentials/ICredentialHost.h"

#include <atomic>

namespace {

// The credential store's questions without an application: never ready.
class NoCredentialHost : public ICredentialHost {
public:
    bool IsConfigReady() override { return false; }
    std::wstring SelectedDeviceIp() override { return {}; }
    int SendScanEvent(const std::wstring&, const std::wstring&, std::wstring& reply) override
    {
        reply.clear();
        return 0;
    }
    std::wstring ComputerName() override { return {}; }
};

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
NoCredentialHost g_noCredentials;
std::atomic<IDialogHost*> g_host{nullptr};

} // namespace

// A store that is never ready.
ICredentialHost* IDialogHost::CredentialHost()
{
    return &g_noCredentials;
}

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

// The translation with tags, else the text with each tag's first place replaced.
std::wstring DialogTextWithTags(const std::wstring& text, const std::wstring& tags,
                                const std::wstring& values)
{
    std::wstring out;
    if (DialogHost()->GetLocalizedTextWithTags(text, tags, values, out))
        return out;
    out = text;
    std::wstring names = tags, items = values, name, value;
    while (StringUtil::NextTagItem(names, name) && StringUtil::NextTagItem(items, value)) {
        std::size_t at = out.find(L"^[" + name + L"]^");
        if (at != std::wstring::npos)
            out.replace(at, name.size() + 4, value);
    }
    return out;
}
