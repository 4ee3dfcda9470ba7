// The session's own part of the key exchange: its crypto session and keys (the session's files only).
#pragma once

#include "crypto/SCrALSession.h"
#include "fax/SFaxSession.h"

namespace VeltorFramework::FaxSDK {

// The key agreement's crypto session, the host's key pair, the device's public key and the shared
// AES key; replaced by the next key exchange, closed by the job's end.
struct SFaxSession::Crypto {
    SCrALSession session;
    SCrALKey hostKey;
    SCrALKey deviceKey;
    SCrALKey sharedKey;
};

} // namespace VeltorFramework::FaxSDK
