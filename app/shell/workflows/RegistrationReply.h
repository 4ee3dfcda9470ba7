// The first element of a name in a device's registration reply, and its attributes.
#pragma once

#include "common/RegistrationWord.h"

#include <cstdint>
#include <map>
#include <string>

class RegistrationReply {
public:
    // Parses the reply and finds the first element `name` anywhere in it; false when the reply is
    // not XML or has no such element.
    bool Read(const std::wstring& reply, const std::wstring& name);
    // Read, then the element's Result into `result` (when given); false as Read.
    bool ReadResult(const std::wstring& reply, const std::wstring& name, std::wstring* result);
    // The attribute's value; empty when the element lacks it.
    std::wstring Attribute(const std::wstring& name) const;
    // Whether the element has the attribute.
    bool Has(const std::wstring& name) const;

    // The USB fax-to-PC option reply: the document length in bytes 4 to 7 of its 8-byte header
    // (big-endian), and the document's answer: 1 for "SUCCESS", 0 for another result; `answered`
    // tells whether the document has an F2PC_Opt element at all.
    static std::uint32_t OptionReplyLength(const std::uint8_t head[8]);
    static int OptionReplyResult(const std::string& utf8, bool& answered);

    // Result words of the device, as every reader reads them.
    static bool IsOk(const std::wstring& result) { return ReadRegistrationWord(result) == RegistrationWord::Accepted; }
    // A registration the device took: a word holding "OK", or "NOT_EXIST".
    static bool IsSuccess(const std::wstring& result)
    {
        const RegistrationWord w = ReadRegistrationWord(result);
        return w == RegistrationWord::Accepted || w == RegistrationWord::NotThere;
    }

private:
    std::map<std::wstring, std::wstring> attributes_;
};
