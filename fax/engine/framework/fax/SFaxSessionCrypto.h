// The session's own part of the key exchange: its crypto session and keys (the session's files only).
#pragma once

#include "fax/SFaxSession.h"

namespace VeltorFramework::FaxSDK {

// No key agreement is available in this build: the crypto session layer is not linked yet.
struct SFaxSession::Crypto {};

} // namespace VeltorFramework::FaxSDK
