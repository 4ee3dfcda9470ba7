#include "alertbase/XmlMapTranslator.h"

#include "alertbase/StringMapFile.h"
#include "common/MsXmlWrapper.h"

namespace Alert {

// The map folder from "/translator/path" when the settings name one.
void XmlMapTranslator::Initialize(const std::wstring& settingsXml)
{
    try {
        MsXmlWrapper doc(settingsXml, false);
        std::wstring path;
        if (doc.IsLoaded() && doc.SelectFirst(L"/translator/path") != nullptr) {
            doc.SelectText(L"/translator/path", path);
            folder_ = StringMapFile::ExpandFolder(path);
        }
    } catch (const _com_error&) {
    }
}

// The locale and, unless it is the source one, its map.
void XmlMapTranslator::SetLocale(const std::wstring& locale)
{
    targetLocale_ = locale;
    map_.clear();
    if (!TargetIsSource())
        StringMapFile::ReadInto(folder_, locale, map_);
}

// The text itself in the source locale, else the map's entry (an empty one too).
bool XmlMapTranslator::Translate(const std::wstring& text, std::wstring& out, int)
{
    if (TargetIsSource()) {
        out = text;
        return true;
    }
    auto it = map_.find(text);
    out = it == map_.end() ? text : it->second;
    return it != map_.end();
}

} // namespace Alert
