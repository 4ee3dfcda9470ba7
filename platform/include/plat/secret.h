// Protected values: secrets kept in the suite's own files, encrypted with AES-256-GCM under a
// random key of this user. The key lives in a 0600 file of the user's configuration folder, made
// once; a key file that is not the user's own 0600 regular file (a link, another owner, looser
// bits) is refused. A protected value is kMarker followed by the Base64 of nonce, ciphertext and
// tag; a value without the marker is a plain one written by an older version.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The marker in front of every protected value.
inline constexpr std::wstring_view kSecretMarker = L"qvrenc1:";

// The key file of this user.
std::filesystem::path secretKeyPath();

// Whether a stored value carries the marker of a protected one.
bool isProtectedSecret(std::wstring_view stored);

// The protected form of a value, or nothing when the key cannot be made or read.
std::optional<std::wstring> protectSecret(std::wstring_view plain);

// The value behind a stored text: a plain (legacy) text as it is, a protected one decrypted; a
// marked text that does not decrypt (damaged, another key) reads as empty.
std::wstring unprotectSecret(std::wstring_view stored);

// Overwrites a text that held a secret and empties it.
void wipeSecret(std::wstring& text);

} // namespace plat
