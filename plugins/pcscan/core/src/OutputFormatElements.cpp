#include "pcscan/OutputFormatElements.h"

#include "common/MsXmlWrapper.h"
#include "common/XmlElementMap.h"

#include <map>

namespace {

// The group of "type" elements under the format element.
XmlElementMap formatElements(const XmlNodeTable& nodes)
{
    XmlElementMap map;
    map.SetBasePath(L"/profile/basic/format");
    map.SetElementName(L"type");
    map.SetNodeTable(nodes);
    return map;
}

} // namespace

// Id to quality text, matched to the image entry first.
void ReadFormatQualities(MsXmlWrapper& doc, OutputFormatTable& formats)
{
    XmlNodeTable nodes;
    for (const auto& entry : formats)
        nodes[entry.second.id] = nullptr;
    XmlElementMap map = formatElements(nodes);
    std::map<std::wstring, std::wstring> qualities;
    doc.ReadElementValues(map, L"quality", qualities);
    for (const auto& [id, text] : qualities) {
        auto it = formats.find(L"IMG_" + id);
        if (it == formats.end())
            it = formats.find(L"OCR_" + id);
        if (it != formats.end())
            it->second.quality = text;
    }
}

// The elements in id order, the selected one marked.
bool WriteFormatElements(MsXmlWrapper& doc, OutputFormatTable& formats, const std::wstring& selectedFormat,
                         const std::wstring& defaultQuality)
{
    XmlAttributeTable attributes;
    XmlNodeTable nodes;
    std::map<std::wstring, std::wstring> values;
    bool found = false;
    for (auto& entry : formats) {
        OutputFormatEntry& e = entry.second;
        if ((e.id == L"FORMAT_JPEG" || e.id == L"FORMAT_PDF") && e.quality.empty())
            e.quality = defaultQuality;
        if (e.id == selectedFormat) {
            attributes[e.id] = {{L"isSelected", L"1"}};
            found = true;
        }
        nodes[e.id] = nullptr;
        values[e.id] = e.quality;
    }
    XmlElementMap map = formatElements(nodes);
    map.SetAttributeTable(attributes);
    doc.WriteElementValues(map, L"quality", values);
    return found;
}
