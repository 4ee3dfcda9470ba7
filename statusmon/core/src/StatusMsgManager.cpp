#include "statusmon/StatusMsgManager.h"

#include <utility>

#include "EngineText.h"
#include "UserLog.h"

namespace {

// The string module the status monitor's texts are in, with caching on.
constexpr int kStatusModule = 2;
constexpr LONG kCaching = 1;

} // namespace

// The same release the owner may already have done.
StatusMsgManager::~StatusMsgManager()
{
    Release();
}

// The marshalled data first, then each server reference that is set.
void StatusMsgManager::Release()
{
    {
        std::lock_guard<std::mutex> l(m_streamLock);
        if (IStream* stream = std::exchange(m_pStream, nullptr)) {
            CoReleaseMarshalData(stream);
            stream->Release();
        }
    }
    m_pLocalize = nullptr;
    m_pLocalizeTarkin = nullptr;
    m_pLocalizeOssin = nullptr;
    m_pLocalizeCalder = nullptr;
}

// Whether a marshalled copy is waiting for the next foreign thread.
bool StatusMsgManager::HasMarshalledServer() const
{
    std::lock_guard<std::mutex> l(m_streamLock);
    return m_pStream != nullptr;
}

// Creation and initialisation failures are silent; only a failed marshalling fails the call.
template <class Server>
int StatusMsgManager::CreateServer(ComPtr<Server>& server, REFCLSID clsid, const std::wstring& language,
                                   bool calder)
{
    if (server)
        return 1;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, Server::iid, server.putVoid()))) {
        server = nullptr;
        return 1;
    }
    if (calder)
        SMLOG(L"NULL != pLocalize_calder");
    if (FAILED(server->InitializeWithLocale(kStatusModule, kCaching, BSTR(language))))
        return 1;
    std::lock_guard<std::mutex> l(m_streamLock);
    if (FAILED(CoMarshalInterThreadInterfaceInStream(Server::iid, server.get(), &m_pStream))) {
        m_pStream = nullptr;
        if (calder)
            SMLOG(L"InitializeWithLocale FAILED");
        return 0;
    }
    if (calder)
        SMLOG(L"InitializeWithLocale SUCCEEDED");
    return 1;
}

// The kept stream is used up by the retry and replaced by the proxy's fresh copy.
template <class Server>
HRESULT StatusMsgManager::GetStringAcrossThreads(Server* server, const BSTR& english, BSTR* out)
{
    HRESULT hr = server->GetString(english, out);
    if (hr != RPC_E_WRONG_THREAD)
        return hr;
    std::lock_guard<std::mutex> l(m_streamLock);
    IStream* stream = std::exchange(m_pStream, nullptr);
    if (!stream)
        return hr;
    ComPtr<Server> proxy;
    if (FAILED(CoGetInterfaceAndReleaseStream(stream, Server::iid, proxy.putVoid())))
        return hr;
    hr = proxy->GetString(english, out);
    if (FAILED(CoMarshalInterThreadInterfaceInStream(Server::iid, proxy.get(), &m_pStream)))
        m_pStream = nullptr;
    return hr;
}

// At most 511 characters.
void StatusMsgManager::SetMessage(std::wstring& field, const std::wstring& text)
{
    field = enginetext::cut(text, kMessageLength - 1);
}

template int StatusMsgManager::CreateServer(ComPtr<IQVRLocalize>&, REFCLSID, const std::wstring&, bool);
template int StatusMsgManager::CreateServer(ComPtr<IQVRLocalize_TARKIN>&, REFCLSID, const std::wstring&,
                                            bool);
template int StatusMsgManager::CreateServer(ComPtr<IQVRLocalize_OSSIN>&, REFCLSID, const std::wstring&, bool);
template int StatusMsgManager::CreateServer(ComPtr<IQVRLocalize_CALDER>&, REFCLSID, const std::wstring&,
                                            bool);
template HRESULT StatusMsgManager::GetStringAcrossThreads(IQVRLocalize*, const BSTR&, BSTR*);
template HRESULT StatusMsgManager::GetStringAcrossThreads(IQVRLocalize_TARKIN*, const BSTR&, BSTR*);
template HRESULT StatusMsgManager::GetStringAcrossThreads(IQVRLocalize_OSSIN*, const BSTR&, BSTR*);
template HRESULT StatusMsgManager::GetStringAcrossThreads(IQVRLocalize_CALDER*, const BSTR&, BSTR*);
