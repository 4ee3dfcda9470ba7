// The device-credential service of the UI manager, and the pointer through which it is published.
// Crosses the plug-in boundary as a table of virtual functions: keep the slot order.
#pragma once

#include <atomic>
#include <string>

class ILoginMgr {
public:
    virtual ~ILoginMgr() = default;

    // The credential text of an authentication type ("ACCOUNTING", "SMTP", "ADVANCED" ...): the
    // stored one (useStored 1) or the authentication dialog's, copied into `result` (1024
    // characters); true when a non-empty text was copied.
    virtual bool GetAuthCredential(const std::wstring& authType, wchar_t* result, int useStored) = 0;
    // Device credentials as the tag text "<userid>..</userid><password>..</password>" in `*out`,
    // for the device at `key` (the selected device's when empty). Silent reads the stored ones;
    // otherwise the login dialog asks first. 0 on success, 1 when the user cancels the dialog
    // (text unchanged), kNoLoginStored when none are available.
    virtual long GetDeviceLogin(const std::wstring& key, std::wstring* out, int silent) = 0;
    // The scan-to-PC login as the same tag text: the stored one (useStored), else the Scan ID
    // dialog's (dialog 1 for a device with a panel). 0 on success, kNoLoginStored otherwise.
    virtual long GetScanLogin(const std::wstring& key, std::wstring* out, int useStored, int dialog) = 0;

    // Stores a device log-in the device took (the tag text GetDeviceLogin gave) for the device at
    // `key`; 0 when stored, kNoLoginStored when it could not be (the user is told).
    virtual long KeepDeviceLogin(const std::wstring& key, const std::wstring& text) = 0;

    static constexpr long kNoLoginStored = static_cast<long>(0x8000065BL);
};

// The published login manager: set by UIManager::Initialize, cleared by UIManager::UnInitialize.
extern std::atomic<ILoginMgr*> g_loginMgr;
