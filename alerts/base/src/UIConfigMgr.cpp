#include "alertbase/UIConfigMgr.h"

#include "Config/IConfigMgr.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace Alert {

// The process-wide manager, created on first call under its own lock.
UIConfigMgr* UIConfigMgr::Instance()
{
    return Singleton<UIConfigMgr>::Instance();
}

// Deleted under the same lock.
void UIConfigMgr::DestroyInstance()
{
    Singleton<UIConfigMgr>::DestroyInstance();
}

// Loads the requirement lists once.
UIConfigMgr::UIConfigMgr()
{
    LoadRequirementsList();
}

// Lets the store release its tables.
UIConfigMgr::~UIConfigMgr()
{
    IConfigMgr::IUnInitConfigMgr();
    requirements_.clear();
}

// Reads the entry of either table.
long UIConfigMgr::GetConfigData(BYTE table, std::wstring section, std::wstring key, std::wstring& value)
{
    return IConfigMgr::IGetConfigData(table, std::move(section), std::move(key), value);
}

// Reads the entry of table 0.
long UIConfigMgr::GetConfigData0(std::wstring section, std::wstring key, std::wstring& value)
{
    return GetConfigData(0, std::move(section), std::move(key), value);
}

// Reads the entry of table 1.
long UIConfigMgr::GetConfigData1(std::wstring section, std::wstring key, std::wstring& value)
{
    return GetConfigData(1, std::move(section), std::move(key), value);
}

// Writes the entry of either table.
long UIConfigMgr::SetConfigData(BYTE table, std::wstring section, std::wstring key, std::wstring& value)
{
    return IConfigMgr::ISetConfigData(table, std::move(section), std::move(key), value);
}

// Writes the entry of table 0.
long UIConfigMgr::SetConfigData0(std::wstring section, std::wstring key, std::wstring& value)
{
    return SetConfigData(0, std::move(section), std::move(key), value);
}

// Writes the entry of table 1.
long UIConfigMgr::SetConfigData1(std::wstring section, std::wstring key, std::wstring& value)
{
    return SetConfigData(1, std::move(section), std::move(key), value);
}

// The list filed under exactly that name; it stays the manager's.
HRESULT UIConfigMgr::GetRequirementList(const std::wstring& name, ReqrMnts** list)
{
    auto it = requirements_.find(name);
    if (it == requirements_.end() || list == nullptr)
        return E_FAIL;
    *list = it->second.get();
    return S_OK;
}

// One list per "/reqmntlist/reqmnts" node in document order, a later one of the same name replacing
// an earlier one; nothing when the entry is missing or does not parse.
void UIConfigMgr::LoadRequirementsList()
{
    std::wstring entry;
    if (GetConfigData0(L"requirements", L"reqmntlist", entry) != 0 || entry.empty())
        return;
    try {
        MsXmlWrapper doc(entry, false);
        if (!doc.IsLoaded())
            return;
        XmlDocumentPtr d = doc.GetDocument();
        for (xmlNode* n : plat::xml::selectAll(d.get(), "/reqmntlist/reqmnts")) {
            auto list = std::make_unique<ReqrMnts>();
            list->Load(plat::fromUtf8(plat::xml::serializeNode(n)));
            std::wstring name = list->GetId();
            requirements_[name] = std::move(list);
        }
    } catch (const _com_error&) {
    }
}

// The cached path, else the skin folder (with a closing backslash when it has none) and file name.
std::wstring UIConfigMgr::GetSkinPath()
{
    if (!skinPath_.empty())
        return skinPath_;
    std::wstring entry;
    if (GetConfigData0(L"UI", L"appdata", entry) != 0 || entry.empty())
        return {};
    try {
        MsXmlWrapper doc(entry, false);
        if (!doc.IsLoaded())
            return {};
        std::wstring folder;
        std::wstring file;
        doc.SelectText(L"/appdata/skinfolder", folder);
        doc.SelectText(L"/appdata/skinfilename", file);
        if (!folder.empty() && folder.back() != L'\\')
            folder += L'\\';
        skinPath_ += folder;
        skinPath_ += file;
    } catch (const _com_error&) {
    }
    return skinPath_;
}

} // namespace Alert
