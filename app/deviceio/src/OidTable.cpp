#include "deviceio/OidTable.h"

#include <filesystem>
#include <mutex>

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace QVR::DeviceIO {

// The table, loaded once whichever thread asks first.
OidTable& OidTable::Instance()
{
    static OidTable* table = [] {
        auto* t = new OidTable();
        t->Load();
        return t;
    }();
    return *table;
}

// Reads every entry of every group below the first OIDInfo element; a later entry replaces an
// earlier one with the same key.
void OidTable::Load()
{
    const std::wstring folder = FileUtil::GetAllUsersFolder();
    if (folder.empty())
        return;
    const std::wstring path = plat::toWide(plat::toPath(folder) / "UIScripts" / "OID.xml");
    try {
        MsXmlWrapper xml(path, true);
        if (!xml.IsLoaded())
            return;
        xmlNode* info = plat::xml::selectSingle(xml.GetDocument().get(), "//OIDInfo");
        if (!info)
            return;
        for (xmlNode* group = info->children; group; group = group->next) {
            if (group->type != XML_ELEMENT_NODE)
                continue;
            const std::wstring groupName = plat::fromUtf8(plat::xml::str(group->name));
            for (xmlNode* entry = group->children; entry; entry = entry->next) {
                if (entry->type != XML_ELEMENT_NODE)
                    continue;
                Attributes attributes;
                MsXmlWrapper::GetAttributes(entry, attributes);
                entries_[groupName + L"/" + plat::fromUtf8(plat::xml::str(entry->name))] = attributes;
            }
        }
    } catch (...) {
        entries_.clear();
    }
}

// The attributes under the key.
OidTable::Attributes OidTable::Lookup(const std::wstring& key) const
{
    auto it = entries_.find(key);
    return it == entries_.end() ? Attributes() : it->second;
}

} // namespace QVR::DeviceIO
