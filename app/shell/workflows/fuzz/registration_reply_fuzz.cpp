// Device answers to the registration requests: the XML replies over HTTP and the USB fax-to-PC
// option reply (its 8-byte header, then the document).
#include "RegistrationReply.h"

#include "plat/text.h"

#include <cstddef>
#include <cstdint>
#include <string>

// One input: the first 8 bytes as the USB header, the rest as a reply document.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 8) {
        std::uint32_t n = RegistrationReply::OptionReplyLength(data);
        std::string doc(reinterpret_cast<const char*>(data + 8), size - 8);
        if (n <= doc.size()) {
            bool answered = false;
            int result = RegistrationReply::OptionReplyResult(doc.substr(0, n), answered);
            if (result == 1 && !answered)
                __builtin_trap();
        }
    }
    std::wstring reply = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    for (const wchar_t* element : {L"S2PC_Regi", L"F2PC_Regi", L"F2PC_Opt"}) {
        RegistrationReply r;
        if (r.Read(reply, element)) {
            std::wstring word = r.Attribute(L"Result");
            (void)RegistrationReply::IsOk(word);
            (void)r.Attribute(L"InstanceID");
            (void)r.Has(L"RegiBy");
        }
    }
    return 0;
}
