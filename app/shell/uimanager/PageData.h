// Reading the texts that pages send: whether an event's data may carry a secret, and tag lists.
#pragma once

#include <string>
#include <vector>

namespace PageData {

// Whether the data may hold a credential: a control id that carries credentials, or an element
// whose name speaks of a password, PIN, secret or credential.
bool MayHoldSecret(const std::wstring& controlId, const std::wstring& data);

// The items of a list written as "^[a]^^[b]^", without their brackets.
std::vector<std::wstring> TagItems(const std::wstring& list);

} // namespace PageData
