// Fuzzes the capability reader and the helper base's questions on a whole text.
#include "SCapXmlProtocol.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Runs one input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SXMLProtocolHelper::SCapXmlProtocol cap;
    cap.SetSource(text);
    cap.GetPostURL();
    cap.GetGetURL();
    cap.GetModelName();
    SXMLProtocolHelper::SXMLHelper::IsXMLDocument(text);
    SXMLProtocolHelper::SXMLHelper::GetScanMethod(text);
    SXMLProtocolHelper::SXMLHelper::GetGetURL(text);
    SXMLProtocolHelper::SXMLHelper::GetPostURL(text);
    return 0;
}
