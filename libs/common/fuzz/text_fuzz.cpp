// Feeds arbitrary text to the XML wrapper and the tag-text readers.
#include "common/MsXmlWrapper.h"
#include "common/TagText.h"
#include "common/TextUtil.h"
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
    // The same lookup on the bytes as they stand: a value without markup reads back as it was set.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::list<std::string> narrowNames;
    TagText::ListNames(bytes, narrowNames);
    for (const auto& n : narrowNames) {
        std::string v, back, again;
        if (!n.empty() && TagText::Get(bytes, n, v) && v.find('<') == std::string::npos) {
            TagText::Set(again, n, v);
            if (!TagText::Get(again, n, back) || back != v)
                __builtin_trap();
        }
    }
    TextUtil::ParseHex(text);
    TextUtil::HexDump(data, size);
    return 0;
}
