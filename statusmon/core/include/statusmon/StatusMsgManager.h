// The base of the status engine: the localization server of the build (one of four classes, at
// most one created in a run), the marshalled copy of its interface for other threads, the
// installation flags, the four message texts, and the engine's message operations.
#pragma once

#include <mutex>
#include <string>

#include "plat/com_marshal.h"
#include "statusmon/LocalizationServers.h"

class StatusMsgManager {
public:
    // The capacity of each message text, terminator included.
    static constexpr std::size_t kMessageLength = 512;

    StatusMsgManager() = default;
    // Releases what is held.
    virtual ~StatusMsgManager();
    StatusMsgManager(const StatusMsgManager&) = delete;
    StatusMsgManager& operator=(const StatusMsgManager&) = delete;

    virtual int IsUniversalDriverInstalled() = 0;
    virtual int IsWexInstalled() = 0;
    virtual int FindDriverTranslationFile(const std::wstring& nation) = 0;
    virtual int TranslateByLocalizationServer(const std::wstring& statusKey) = 0;
    virtual int HasGeneralMessage() = 0;
    virtual int FindGeneralMessageFile() = 0;
    virtual int CheckStringExistedInDriverTrs(const std::wstring& statusKey, const std::wstring& nation) = 0;
    virtual int CheckStringExistedInGMTrs(const std::wstring& statusKey, const std::wstring& nation) = 0;

    // Releases the marshalled data and the four server references.
    void Release();

    void SetUniversalDriverInstalled(int flag) { m_bUniversalDriver = flag; }
    int GetUniversalDriverInstalled() const { return m_bUniversalDriver; }
    void SetIsWexInstalled(int flag) { m_bWexInstalled = flag; }
    int GetIsWexInstalled() const { return m_bWexInstalled; }
    bool HasMarshalledServer() const;
    IQVRLocalize* DefaultServer() const { return m_pLocalize.get(); }
    IQVRLocalize_TARKIN* TarkinServer() const { return m_pLocalizeTarkin.get(); }
    IQVRLocalize_OSSIN* OssinServer() const { return m_pLocalizeOssin.get(); }
    IQVRLocalize_CALDER* CalderServer() const { return m_pLocalizeCalder.get(); }
    const std::wstring& GetDocumentText() const { return m_szDocumentText; }
    const std::wstring& GetGMTranslation() const { return m_szGMTranslation; }
    const std::wstring& GetDriverTranslation() const { return m_szDriverTranslation; }
    const std::wstring& GetServerTranslation() const { return m_szServerTranslation; }

protected:
    // Creates the build's server into `server` and initialises it for the language; marshals it.
    // 1 when there is nothing more to do, 0 when marshalling failed.
    template <class Server>
    int CreateServer(ComPtr<Server>& server, REFCLSID clsid, const std::wstring& language, bool calder);
    // GetString on the server; when it answers RPC_E_WRONG_THREAD, once more through the marshalled
    // copy, which is replaced by a fresh one.
    template <class Server> HRESULT GetStringAcrossThreads(Server* server, const BSTR& english, BSTR* out);
    // Copies a text into a message field, cut to its capacity.
    static void SetMessage(std::wstring& field, const std::wstring& text);

    ComPtr<IQVRLocalize> m_pLocalize;
    ComPtr<IQVRLocalize_TARKIN> m_pLocalizeTarkin;
    ComPtr<IQVRLocalize_OSSIN> m_pLocalizeOssin;
    ComPtr<IQVRLocalize_CALDER> m_pLocalizeCalder;
    int m_bUniversalDriver = 0;
    int m_bWexInstalled = 0;
    std::wstring m_szDocumentText;
    std::wstring m_szGMTranslation;
    std::wstring m_szDriverTranslation;
    std::wstring m_szServerTranslation;

private:
    mutable std::mutex m_streamLock;
    IStream* m_pStream = nullptr;
};
