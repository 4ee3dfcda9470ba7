// Reading the texts that pages send: whether an event's data may carry a secret, and tag lists.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace PageData {

// The characters of the answer buffers the UI manager hands its logic classes and dialogs.
constexpr std::size_t kAnswerChars = 1024;

// The key of a name: A-Z made a-z, nothing else changed; a null name is the empty key.
std::wstring KeyOf(const wchar_t* name);
// The screen part of a control id: the text before its first ".".
std::wstring ScreenOf(const wchar_t* controlId);
// A null text reads as empty.
const wchar_t* OrEmpty(const wchar_t* text);
// Copies a text into a caller's buffer of `size` characters, cut to fit; nothing without a buffer.
void CopyInto(wchar_t* buffer, std::size_t size, const std::wstring& text);

// Whether the data may hold a credential: a control id that carries credentials, or an element
// whose name speaks of a password, PIN, secret or credential.
bool MayHoldSecret(const std::wstring& controlId, const std::wstring& data);

// The items of a list written as "^[a]^^[b]^", without their brackets.
std::vector<std::wstring> TagItems(const std::wstring& list);

} // namespace PageData
