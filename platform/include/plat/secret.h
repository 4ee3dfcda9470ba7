// Protected values: secrets kept in the suite's own files, encrypted with AES-256-GCM under a
// random key of this user. The key lives in a 0600 file of the user's configuration folder, made
// once; a key file that is not the user's own 0600 regular file (a link, another owner, looser
// bits) is refused. A protected value is kMarker followed by the Base64 of nonce, ciphertext and
// tag; it is bound to the name of what holds it (associated data), so it opens only there. A value
// without the marker is a plain one written by an older version; a marked one sealed by an older
// version without a binding still opens under any binding.
#pragma once

#include <cstddef>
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

// The protected form of a value bound to `binding`, or nothing when the key cannot be made or read.
std::optional<std::wstring> protectSecret(std::wstring_view plain, std::wstring_view binding);

// The value behind a stored text: a plain (legacy) text as it is, a protected one decrypted under
// `binding`; a marked text that does not decrypt (damaged, another key, bound to another name)
// reads as empty.
std::wstring unprotectSecret(std::wstring_view stored, std::wstring_view binding);

// As unprotectSecret, but nothing (not an empty text) for a marked text that does not decrypt.
std::optional<std::wstring> openSecret(std::wstring_view stored, std::wstring_view binding);

// A value an older version sealed without a binding, sealed anew bound to `binding`; nothing for a
// plain, bound or unreadable text.
std::optional<std::wstring> resealSecret(std::wstring_view stored, std::wstring_view binding);

// Overwrites a text that held a secret and empties it.
void wipeSecret(std::wstring& text);
void wipeSecret(std::string& text);
// Overwrites a buffer that held a secret with zeros.
void wipeSecret(void* data, std::size_t size);

} // namespace plat
