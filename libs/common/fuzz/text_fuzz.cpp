// Feeds arbitrary text to the XML wrapper and the tag-text readers.
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"

#include <plat/text.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring text = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    std::wstring copy = text;
    MsXmlWrapper::RemoveComments(copy);
    try {
        MsXmlWrapper w(text, false);
        std::wstring out;
        w.SelectText(L"/*", out);
        xmlNode* root = xmlDocGetRootElement(w.GetDocument().get());
        MsXmlWrapper::GetChildrenXml(root, out);
        XmlAttributeMap map;
        MsXmlWrapper::GetAttributes(root, map);
        if (root != nullptr && root->parent != nullptr)
            MsXmlWrapper::ReplaceNodeXml(root, out);
    } catch (const _com_error&) {
    }
    std::list<std::wstring> names;
    XmlText::GetTagNames(text, names);
    for (const auto& n : names) {
        std::wstring v;
        if (XmlText::GetTagValue(text, n, v)) {
            std::wstring again = XmlText::MakeTag(n, v);
            std::wstring back;
            if (!XmlText::GetTagValue(again, n, back) || back != v)
                __builtin_trap();
        }
    }
    return 0;
}
