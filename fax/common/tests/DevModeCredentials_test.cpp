// The account of a fax printer's device mode: present, absent, without its domain unless flagged,
// and none from a device mode without the fax printer's private part.
#include "faxcommon/DevModeCredentials.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace faxcred;

// A device mode of dmDriverExtra bytes of private part with the flags and a full record in it.
std::vector<std::uint8_t> devMode(std::uint16_t driverExtra, std::uint32_t flags)
{
    std::vector<std::uint8_t> d(kDevModePublicSize + 3556, 0);
    std::memcpy(d.data() + 70, &driverExtra, 2);
    std::memcpy(d.data() + kDevModePublicSize + kPrivateFlagsAt, &flags, 4);
    FaxCredentials record{};
    EXPECT_EQ(CFaxCredentials::Set(&record, "alice", "secret", "OFFICE"), S_OK);
    record.Flags = FAX_CREDENTIALS_GROUP;
    std::memcpy(d.data() + kDevModePublicSize + kPrivateCredentialsAt, &record, sizeof record);
    return d;
}

TEST(FaxDevModeCredentials, WhatTheDeviceModeCarries)
{
    struct Case {
        const char* what;
        std::uint16_t driverExtra;
        std::uint32_t flags;
        HRESULT result;
        const char* account; // "" for an empty record
    } cases[] = {
        {"account and domain", 3556, kFlagHasCredentials | kFlagHasDomain, S_OK, "OFFICE\\alice"},
        {"bit 2 without bit 3 drops the domain", 3556, kFlagHasCredentials, S_OK, "alice"},
        {"no account flagged", 3556, kFlagHasDomain, S_OK, ""},
        {"no whole private part", 3555, kFlagHasCredentials, E_FAIL, ""},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> d = devMode(c.driverExtra, c.flags);
        FaxCredentials record;
        std::memset(&record, 0xEE, sizeof record);
        EXPECT_EQ(GetCredentialsFromDevMode(d.data(), &record), c.result) << c.what;
        if (FAILED(c.result))
            continue;
        if (!*c.account) {
            EXPECT_EQ(std::count(reinterpret_cast<std::uint8_t*>(&record),
                                 reinterpret_cast<std::uint8_t*>(&record) + sizeof record, 0),
                      384)
                << c.what;
            continue;
        }
        char account[260], password[260];
        ASSERT_EQ(CFaxCredentials::GetAccount(&record, account, sizeof account, password, sizeof password),
                  S_OK);
        EXPECT_STREQ(account, c.account) << c.what;
        EXPECT_STREQ(password, "secret") << c.what;
        EXPECT_EQ(record.Flags, FAX_CREDENTIALS_GROUP) << c.what;
    }
    FaxCredentials record;
    EXPECT_EQ(GetCredentialsFromDevMode(nullptr, &record), E_INVALIDARG);
}

} // namespace
