#include "alertbase/CommonLocalize.h"

namespace Alert {

// The generation-mode and ignore-MUI flags, each on only when exactly "1".
void CommonLocalize::Initialize(const std::wstring& settingsXml)
{
    genMode_ = SettingText(settingsXml, L"/translator/genmode") == L"1";
    ignoreMui_ = SettingText(settingsXml, L"/translator/ignoremui") == L"1";
}

// The locale; the first call creates the server and initialises it with the caching flag, taking the
// user-interface language unless ignore-MUI is on.
void CommonLocalize::SetLocale(const std::wstring& locale)
{
    std::lock_guard<std::mutex> hold(lock_);
    targetLocale_ = locale;
    if (server_)
        return;
    ComPtr<IQVRLocalize_CALDER> server;
    HRESULT hr = CoCreateInstance(CLSID_QVRLocalize_CALDER, nullptr, CLSCTX_INPROC_SERVER, server);
    if (FAILED(hr) || !server)
        return;
    server_ = server;
    int flags = modules_ | (genMode_ ? kGenerationMode : 0);
    if (ignoreMui_) {
        server_->InitializeWithLocale(flags, 1, BSTR(locale));
    } else {
        server_->Initialize(flags, caching_);
        BSTR muiLocale;
        if (SUCCEEDED(server_->GetLocaMUIlID(&muiLocale)) && !muiLocale.isNull() && muiLocale.length() > 0)
            targetLocale_ = muiLocale.str();
    }
    marshalled_ = server_;
}

// The server's string of the module; the text itself when there is none.
bool CommonLocalize::Translate(const std::wstring& text, std::wstring& out, int module)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!server_) {
        out = text;
        return false;
    }
    BSTR result;
    HRESULT hr = server_->GetStringFromModule(module, BSTR(text), &result);
    if (hr == RPC_E_WRONG_THREAD && marshalled_) {
        ComPtr<IQVRLocalize_CALDER> other = std::move(marshalled_);
        hr = other->GetStringFromModule(module, BSTR(text), &result);
        marshalled_ = std::move(other);
    }
    if (SUCCEEDED(hr) && !result.isNull()) {
        out = result.str();
        return true;
    }
    out = text;
    return false;
}

} // namespace Alert
