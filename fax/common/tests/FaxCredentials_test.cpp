// The device account record: lengths, splitting, round trips, damage, the key setting, and the
// scrambled bytes against the openssl tool.
#include "faxcommon/FaxCredentials.h"

#include <plat/registry.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

FaxCredentials blank()
{
    FaxCredentials r;
    std::memset(&r, 0xEE, sizeof r);
    return r;
}

TEST(FaxCredentials, ScrambledLengthsAndTheLongestText)
{
    struct Case {
        std::size_t clear;
        HRESULT hr;
        std::uint8_t length;
    };
    const Case cases[] = {{1, S_OK, 8},   {7, S_OK, 8},    {8, S_OK, 16}, {119, S_OK, 120},
                          {120, HRESULT_FROM_WIN32(ERROR_MORE_DATA), 0}, {300, HRESULT_FROM_WIN32(ERROR_MORE_DATA), 0}};
    for (const Case& c : cases) {
        FaxCredentials r = blank();
        const std::string password(c.clear, 'p');
        EXPECT_EQ(CFaxCredentials::SetNameAndPassword(&r, "user", password.c_str()), c.hr) << c.clear;
        EXPECT_EQ(r.NameLength, 8) << c.clear;
        EXPECT_EQ(r.PasswordLength, c.length) << c.clear;
        if (SUCCEEDED(c.hr)) {
            char name[130], back[130];
            ASSERT_EQ(CFaxCredentials::GetNameAndPassword(&r, name, sizeof name, back, sizeof back), S_OK);
            EXPECT_EQ(std::string(back), password);
            EXPECT_EQ(back[c.clear + 1], 0); // two zero bytes behind the text
        }
    }
    // A too-long name stops the record there.
    FaxCredentials r = blank();
    EXPECT_EQ(CFaxCredentials::Set(&r, std::string(120, 'n').c_str(), "pw", "dom"), HRESULT_FROM_WIN32(ERROR_MORE_DATA));
    EXPECT_EQ(r.NameLength, 0);
    EXPECT_EQ(r.PasswordLength, 0);
    EXPECT_EQ(r.DomainLength, 0);
    EXPECT_EQ(r.Flags, 0xEE); // never written
    unsigned char buf[16];
    DWORD n = 4;
    EXPECT_EQ(CFaxCredentials::Scramble("12345678", 8, buf, &n, true), E_INVALIDARG); // smaller than the source
    n = 16;
    EXPECT_EQ(CFaxCredentials::Scramble("x", 0, buf, &n, true), E_INVALIDARG);
    EXPECT_EQ(CFaxCredentials::Scramble(nullptr, 1, buf, &n, true), E_INVALIDARG);
}

TEST(FaxCredentials, AccountsSplitAtTheFirstBackslashAndRoundTrip)
{
    struct Case {
        const char* account;
        const char* user;
        const char* domain;
        const char* joined;
    };
    const Case cases[] = {
        {"WORK\\alice", "alice", "WORK", "WORK\\alice"},
        {"\\alice", "alice", "", "alice"},
        {"WORK\\", "", "WORK", "WORK\\"},
        {"WORK\\a\\b", "a\\b", "WORK", "WORK\\a\\b"},
        {"alice", "alice", "", "alice"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        FaxCredentials r = blank();
        ASSERT_EQ(CFaxCredentials::SetFromAccount(&r, c.account, "s\xc3\xa9"
                                                                 "cret"),
                  S_OK)
            << c.account;
        EXPECT_EQ(r.NameLength == 0, *c.user == 0) << c.account;
        EXPECT_EQ(r.DomainLength == 0, *c.domain == 0) << c.account;
        char user[260], password[260], domain[260], account[260];
        ASSERT_EQ(CFaxCredentials::Get(&r, user, sizeof user, password, sizeof password, domain, sizeof domain), S_OK);
        EXPECT_STREQ(user, c.user);
        EXPECT_STREQ(domain, c.domain);
        EXPECT_STREQ(password, "s\xc3\xa9"
                               "cret");
        ASSERT_EQ(CFaxCredentials::GetAccount(&r, account, sizeof account, password, sizeof password), S_OK);
        EXPECT_STREQ(account, c.joined);
        wchar_t wide[260], widePassword[130];
        ASSERT_EQ(CFaxCredentials::GetAccountW(&r, wide, 260, widePassword, sizeof widePassword), S_OK);
        EXPECT_EQ(std::wstring(widePassword), L"s\u00e9cret");
    }
    // Empty texts in, empty texts out; the wide form; a small caller's buffer.
    FaxCredentials r = blank();
    ASSERT_EQ(CFaxCredentials::Set(&r, nullptr, "", nullptr), S_OK);
    EXPECT_EQ(r.NameLength + r.PasswordLength + r.DomainLength, 0);
    ASSERT_EQ(CFaxCredentials::SetW(&r, L"D\\\u00fcser", L"pw"), S_OK);
    char account[8], password[8];
    EXPECT_EQ(CFaxCredentials::GetAccount(&r, account, 4, password, sizeof password),
              HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(CFaxCredentials::SetFromAccount(&r, std::string(260, 'a').c_str(), "pw"), E_INVALIDARG);
}

TEST(FaxCredentials, DamageIsBadDataAndTheKeyIsASetting)
{
    FaxCredentials r = blank();
    ASSERT_EQ(CFaxCredentials::Set(&r, "user", "password", "domain"), S_OK);
    FaxCredentials damaged = r;
    damaged.Password[damaged.PasswordLength - 1] ^= 0x5A;
    char user[130], password[130], domain[130];
    EXPECT_EQ(CFaxCredentials::Get(&damaged, user, sizeof user, password, sizeof password, domain, sizeof domain),
              NTE_BAD_DATA);
    damaged = r;
    damaged.NameLength = 7; // not a whole block
    EXPECT_EQ(CFaxCredentials::GetNameAndPassword(&damaged, user, sizeof user, password, sizeof password), NTE_BAD_DATA);
    // A length byte past its field's room reads nothing beyond the field (the domain ends the record).
    for (std::uint8_t length : {std::uint8_t{128}, std::uint8_t{136}, std::uint8_t{255}}) {
        damaged = r;
        damaged.DomainLength = length;
        EXPECT_EQ(CFaxCredentials::Get(&damaged, user, sizeof user, password, sizeof password, domain, sizeof domain),
                  NTE_BAD_DATA) << int(length);
        damaged = r;
        damaged.NameLength = length;
        EXPECT_EQ(CFaxCredentials::GetNameAndPassword(&damaged, user, sizeof user, password, sizeof password), NTE_BAD_DATA)
            << int(length);
    }

    // Another constant in the machine's setting scrambles differently; the default returns.
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\CALDER\\PC Fax"), ERROR_SUCCESS);
    ASSERT_EQ(key.setDword(L"CredentialsKey", 0x01020304), ERROR_SUCCESS);
    EXPECT_EQ(CFaxCredentials::KeyConstant(), 0x01020304u);
    FaxCredentials other = blank();
    ASSERT_EQ(CFaxCredentials::Set(&other, "user", "password", "domain"), S_OK);
    EXPECT_NE(std::memcmp(other.Password, r.Password, r.PasswordLength), 0);
    key.deleteValue(L"CredentialsKey");
    EXPECT_EQ(CFaxCredentials::KeyConstant(), kFaxCredentialsKeyDefault);
}

// The openssl tool's RC2-CBC (legacy provider) with the MD5 of the constant as key and a zero IV.
TEST(FaxCredentials, ScrambledBytesMatchTheOpensslTool)
{
    const std::string clear = "alice@example";
    unsigned char ours[64];
    DWORD n = sizeof ours;
    ASSERT_EQ(CFaxCredentials::Scramble(clear.data(), static_cast<DWORD>(clear.size()), ours, &n, true), S_OK);
    const DWORD k = kFaxCredentialsKeyDefault;
    char keyHex[64];
    std::snprintf(keyHex, sizeof keyHex, "printf '\\%03o\\%03o\\%03o\\%03o' | openssl md5 -r | cut -c1-32",
                  k & 0xFF, (k >> 8) & 0xFF, (k >> 16) & 0xFF, k >> 24);
    FILE* md5 = ::popen(keyHex, "r");
    ASSERT_NE(md5, nullptr);
    char hex[40] = {};
    ASSERT_NE(std::fgets(hex, sizeof hex, md5), nullptr);
    ::pclose(md5);
    const std::string command = "printf '" + clear + "' | openssl enc -rc2-cbc -provider legacy -provider default -K " +
                                std::string(hex, 32) + " -iv 0000000000000000 2>/dev/null | od -An -tx1 | tr -d ' \\n'";
    FILE* enc = ::popen(command.c_str(), "r");
    ASSERT_NE(enc, nullptr);
    char out[256] = {};
    ASSERT_NE(std::fgets(out, sizeof out, enc), nullptr);
    ::pclose(enc);
    std::string mine;
    for (DWORD i = 0; i < n; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", ours[i]);
        mine += b;
    }
    EXPECT_EQ(mine, std::string(out));
    EXPECT_EQ(n, 16u);
}

} // namespace
