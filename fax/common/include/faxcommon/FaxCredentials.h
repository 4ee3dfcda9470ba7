// The device account record that travels between the fax programs: user name, password and domain,
// each scrambled by one routine every fax component shares (RC2 under the MD5 of a key constant, a
// machine setting with a built-in default). The scrambling hides nothing from someone who has the
// constant: the record is kept out of files and traces all the same.
#pragma once

#include <plat/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct FaxCredentials {
    std::uint8_t NameLength;
    char Name[127];
    std::uint8_t PasswordLength;
    char Password[127];
    std::uint8_t DomainLength;
    char Domain[126];
    std::uint8_t Flags; // bit 0: group account
};
#pragma pack(pop)
static_assert(sizeof(FaxCredentials) == 384);

inline constexpr std::uint8_t FAX_CREDENTIALS_GROUP = 0x1;
// The key constant: HKLM "SOFTWARE\CALDER\PC Fax" value "CredentialsKey" (REG_DWORD), else this.
inline constexpr DWORD kFaxCredentialsKeyDefault = 0x4C9E27B3;
// NTE_BAD_DATA: a scrambled field that does not unscramble.
inline constexpr HRESULT NTE_BAD_DATA = static_cast<HRESULT>(0x80090005u);

// The same scrambling over bytes that come in pieces (an image upload): what each piece gives is
// appended to `out` as far as whole blocks allow, the rest at End. Not thread-safe.
class CFaxScrambleStream {
public:
    CFaxScrambleStream() = default;
    ~CFaxScrambleStream();
    CFaxScrambleStream(const CFaxScrambleStream&) = delete;
    CFaxScrambleStream& operator=(const CFaxScrambleStream&) = delete;

    // HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED) without the cipher, E_FAIL when it cannot start.
    HRESULT Begin(bool encrypt);
    HRESULT Update(const void* source, std::size_t length, std::string& out);
    // NTE_BAD_DATA for scrambled bytes that do not unscramble.
    HRESULT End(std::string& out);

private:
    void* context_ = nullptr;
    bool encrypt_ = false;
};

// Operations over a caller's record. Narrow texts are in the ANSI code page (UTF-8); a null text is
// the empty one. They keep no state and may run on any thread at once.
class CFaxCredentials {
public:
    // Scrambles (encrypt) or unscrambles source into destination (the same buffer may be both):
    // E_INVALIDARG for an empty source, a null pointer or a destination smaller than the source;
    // HRESULT_FROM_WIN32(ERROR_MORE_DATA) when the scrambled bytes do not fit; NTE_BAD_DATA for bytes
    // that do not unscramble. The scrambled length is the clear one rounded up to the next multiple
    // of 8, always at least one more.
    static HRESULT Scramble(const void* source, DWORD sourceLength, void* destination, DWORD* destinationLength,
                            bool encrypt);

    static HRESULT SetNameAndPassword(FaxCredentials* record, const char* name, const char* password);
    static HRESULT Set(FaxCredentials* record, const char* name, const char* password, const char* domain);
    // Splits "domain\user" at its first backslash; an account without one has no domain.
    static HRESULT SetFromAccount(FaxCredentials* record, const char* account, const char* password);
    static HRESULT SetW(FaxCredentials* record, const wchar_t* account, const wchar_t* password);

    // Capacities in bytes; each text is followed by two zero bytes, so a buffer holds the text and 2.
    static HRESULT GetNameAndPassword(const FaxCredentials* record, char* name, DWORD nameCapacity, char* password,
                                      DWORD passwordCapacity);
    static HRESULT Get(const FaxCredentials* record, char* name, DWORD nameCapacity, char* password,
                       DWORD passwordCapacity, char* domain, DWORD domainCapacity);
    // "domain\user", or the user alone without a domain.
    static HRESULT GetAccount(const FaxCredentials* record, char* account, DWORD accountCapacity, char* password,
                              DWORD passwordCapacity);
    // The same in wide text: the account's capacity in characters, the password's in bytes.
    static HRESULT GetAccountW(const FaxCredentials* record, wchar_t* account, DWORD accountCharacters,
                               wchar_t* password, DWORD passwordBytes);

    // The key constant in force (read from the setting at each call).
    static DWORD KeyConstant();
};
