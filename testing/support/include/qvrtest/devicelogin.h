// Device log-ins for tests, kept in this user's credential store through the store itself (its
// lock, its atomic 0600 rewrite; a planted link is never written through). Link
// qvr_testing_credentials.
//
//   qvrtest::StoreDeviceLogin(*UIManager::Instance(), L"admin", L"s3cret");  // for the selected device
//   qvrtest::ClearDeviceLogins();
#pragma once

#include <string>

class ICredentialHost;

namespace qvrtest {

// Stores the log-in for the host's selected device; a first log-in makes the store. False when the
// store refused it (no device selected, no store to be had).
bool StoreDeviceLogin(ICredentialHost& host, const std::wstring& userid, const std::wstring& password);
// Removes this user's credential store.
void ClearDeviceLogins();

} // namespace qvrtest
