// The one reading of the Result word of a device's scan-to-PC or fax-to-PC registration reply, for
// every reader (the main program, the configuration server, the registration sweep).
#pragma once

#include <string>

enum class RegistrationWord {
    Accepted, // the device took the request: "ADD_OK", "DELETE_OK", any word holding "OK"
    NotThere, // "NOT_EXIST": nothing to do, a success for every request
    Refused,  // the device said no: held by another user, the feature off, a duplicate id, a full list
    Unknown,  // a word the device is not known to give: nothing may be concluded from it
};

// The meaning of a Result word, compared as the device writes it.
inline RegistrationWord ReadRegistrationWord(const std::wstring& result)
{
    if (result.find(L"OK") != std::wstring::npos)
        return RegistrationWord::Accepted;
    if (result == L"NOT_EXIST")
        return RegistrationWord::NotThere;
    for (const wchar_t* no : {L"REGI_BY", L"FAX2PC_DISABLE", L"DUPLICATE_USER", L"LIST_FULL"})
        if (result == no)
            return RegistrationWord::Refused;
    return RegistrationWord::Unknown;
}
