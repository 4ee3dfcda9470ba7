// Feeds arbitrary bytes to the XML wrapper as text and walks what loads: nothing may crash, hang or
// expand without bound.
#include "XMLParser/CXMLSimulator.h"

#include "plat/text.h"
#include "plat/xml.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Loads the input as XML text and visits the root's children and attributes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 64 * 1024)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    plat::xml::ParseResult raw = plat::xml::parseMemory(bytes);
    if (raw)
        (void)plat::xml::serializeDoc(raw.doc.get());
    try {
        QVR::XMLParser::CXMLSimulator sim(plat::fromUtf8(bytes), L"root", 0, 1, 1);
        QVR::XMLParser::CXMLNode root = sim.GetObj(std::wstring(L" "));
        if (!root.isExist())
            return 0;
        for (long i = 0; i < root.m_lChildCnt && i < 64; ++i) {
            root[static_cast<int>(i)];
            if (root.m_pAttrib && root.m_pAttrib->m_pAttribMap) {
                for (int a = -1; a < 4; ++a)
                    (*root.m_pAttrib)[a];
                (*root.m_pAttrib)[L"name"];
            }
            root.getchildNodewithConstraint(L"item", L"id", L"1");
        }
        (void)sim.GetObj(std::wstring(L"item[@id='1']"));
        (void)sim.GetObj(0);
    } catch (const QVR::XMLParser::_com_error&) {
    }
    return 0;
}
