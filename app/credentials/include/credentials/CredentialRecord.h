// The device credential store: device log-ins (kind 0) and the advanced credentials (kind 2) in the
// user's cred.xml, the scan-to-PC account (kind 1) through the PC-scan settings plug-in. Passwords
// in the document are protected values (plat/secret.h); plain ones written before still read and
// are protected at the next save. Saves rewrite the document atomically, 0600, under a lock shared
// by every writer of this user. Nothing is cached: each operation opens the document anew.
#pragma once

#include "credentials/ICredentialHost.h"
#include "credentials/LoginInfo.h"

#include <filesystem>
#include <string>

class CredentialRecord {
public:
    static constexpr long kOk = 0;
    static constexpr long kFail = static_cast<long>(0x80004005L);
    static constexpr long kNotAvailable = static_cast<long>(0x8000065BL);

    enum Kind { kDeviceLogin = 0, kScanAccount = 1, kAdvanced = 2 };

    // The host answers the store's questions; it must outlive the record.
    explicit CredentialRecord(ICredentialHost* host);

    // Makes the record ready when the UI configuration is: kOk, or kFail (the other operations
    // then answer kNotAvailable).
    long Load();
    // The stored credentials of the kind (or its defaults) for the device of `info`: the caller's
    // device key (the device it talks to), else the selected device's IP address. kNotAvailable
    // when not loaded or no device is known.
    long LoadDeviceCredentials(int kind, LoginInfo& info);
    // Stores the credentials of `info` for the same device; kNotAvailable when not loaded, no
    // device is known, the containers are missing or the write failed.
    long SaveDeviceCredentials(int kind, const LoginInfo& info);
    // The defaults of the kind: kind 0 the computer's name, kind 1 that name cut to the allowed
    // scan ID length, others empty; passwords empty.
    long GetDefaultCredentials(int kind, LoginInfo& info);

    // The credential document of this user.
    static std::filesystem::path DocumentPath();
    // The first `maxBytes / average UTF-8 bytes per UTF-16 unit` units of a name.
    static std::wstring CutToUtf8Budget(const std::wstring& name, long maxBytes);

private:
    // The device the operation is for: the caller's key, else the selected device's IP address.
    std::wstring DeviceKey(const LoginInfo& info);
    long LoadScanAccount(LoginInfo& info);
    long SaveScanAccount(const LoginInfo& info);

    std::filesystem::path path_;
    ICredentialHost* host_;
    bool loaded_ = false;
};
