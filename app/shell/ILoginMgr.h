// The device-credential service of the UI manager, and the pointer through which it is published.
// Crosses the plug-in boundary as a table of virtual functions: keep the slot order.
#pragma once

#include <atomic>
#include <string>

class ILoginMgr {
public:
    virtual ~ILoginMgr() = default;

    // The stored credential text of an authentication type ("ACCOUNTING", "SMTP", "ADVANCED" ...)
    // copied into `result` (1024 characters); true when a non-empty text was copied.
    virtual bool GetAuthCredential(const std::wstring& authType, wchar_t* result, int useStored) = 0;
    // Device credentials as the tag text "<userid>..</userid><password>..</password>" in `credentials`.
    // Mode 1 reads the stored ones; mode 0 shows the login dialog first. 0 on success, 1 when the
    // user cancels the dialog (text unchanged), kNoLoginStored when none are stored.
    virtual long GetLoginInfo(const std::wstring& key, std::wstring& credentials, int mode) = 0;
    // The scan-to-PC login as the same tag text; 0 on success, kNoLoginStored otherwise.
    virtual long GetScanLogin(const std::wstring& key, std::wstring& credentials, int useStored,
                              int dialog) = 0;

    static constexpr long kNoLoginStored = static_cast<long>(0x8000065BL);
};

// The published login manager: set by UIManager::Initialize, cleared by UIManager::UnInitialize.
extern std::atomic<ILoginMgr*> g_loginMgr;
