#include "UIConfigMgr.h"

#include "Config/IConfigMgr.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace {

// The text at an XPath of a parsed entry; empty when the path is absent.
std::wstring textAt(const MsXmlWrapper& doc, const wchar_t* xpath)
{
    std::wstring text;
    doc.SelectText(xpath, text);
    return text;
}

} // namespace

// The process-wide UI configuration manager, created on first call under its own lock.
UIConfigMgr* UIConfigMgr::Instance()
{
    return Singleton<UIConfigMgr>::Instance();
}

// Destroys the manager under the same lock.
void UIConfigMgr::DeleteInstance()
{
    Singleton<UIConfigMgr>::DestroyInstance();
}

// Lets the store release its tables; the requirement lists go with the map.
UIConfigMgr::~UIConfigMgr()
{
    IConfigMgr::IUnInitConfigMgr();
}

// Reads the entry of either store.
long UIConfigMgr::GetConfigDataEx(BYTE store, std::wstring section, std::wstring key, std::wstring& value)
{
    return IConfigMgr::IGetConfigData(store, std::move(section), std::move(key), value);
}

// Reads the entry of the store shared by all users.
long UIConfigMgr::GetConfigData(std::wstring section, std::wstring key, std::wstring& value)
{
    return GetConfigDataEx(0, std::move(section), std::move(key), value);
}

// Reads the entry of the current user's store.
long UIConfigMgr::GetUserConfigData(std::wstring section, std::wstring key, std::wstring& value)
{
    return GetConfigDataEx(1, std::move(section), std::move(key), value);
}

// Writes the entry of either store.
long UIConfigMgr::SetConfigDataEx(BYTE store, std::wstring section, std::wstring key, std::wstring& value)
{
    return IConfigMgr::ISetConfigData(store, std::move(section), std::move(key), value);
}

// Writes the entry of the store shared by all users.
long UIConfigMgr::SetConfigData(std::wstring section, std::wstring key, std::wstring& value)
{
    return SetConfigDataEx(0, std::move(section), std::move(key), value);
}

// Writes the entry of the current user's store.
long UIConfigMgr::SetUserConfigData(std::wstring section, std::wstring key, std::wstring& value)
{
    return SetConfigDataEx(1, std::move(section), std::move(key), value);
}

// The list filed under exactly that id.
HRESULT UIConfigMgr::GetRequirement(const wchar_t* id, ReqrMnts** out)
{
    if (id == nullptr || out == nullptr)
        return E_FAIL;
    auto it = requirements_.find(id);
    if (it == requirements_.end())
        return E_FAIL;
    *out = it->second.get();
    return S_OK;
}

// One list per "/reqmntlist/reqmnts" and each later sibling, filed by id (a later one replaces an
// earlier one). A missing entry, or one that is not a "reqmntlist" document, is a broken installation.
bool UIConfigMgr::LoadRequirements()
{
    std::wstring entry;
    if (GetConfigData(L"requirements", L"reqmntlist", entry) != 0 || entry.empty())
        return false;
    return ReqrMnts::LoadList(entry, requirements_);
}

// Appends the "src" of "/logicclasslibs/library" and each later sibling that has one.
bool UIConfigMgr::GetLogicClassLibraries(std::list<std::wstring>& paths)
{
    std::wstring entry;
    GetConfigData(L"UI", L"logicclasslibs", entry);
    if (entry.empty())
        return false;
    try {
        MsXmlWrapper doc(entry, false);
        if (!doc.IsLoaded())
            return true;
        XmlDocumentPtr d = doc.GetDocument();
        for (xmlNode* n = plat::xml::selectSingle(d.get(), "/logicclasslibs/library"); n != nullptr;
             n = n->next) {
            std::string src;
            if (plat::xml::isElement(n) && plat::xml::attribute(n, "src", src))
                paths.push_back(plat::fromUtf8(src));
        }
    } catch (const _com_error&) {
    }
    return true;
}

// The cached title, else "/appdata/title" of the "UI"/"appdata" entry.
std::wstring UIConfigMgr::GetApplicationTitle()
{
    if (!title_.empty())
        return title_;
    std::wstring entry;
    GetConfigData(L"UI", L"appdata", entry);
    try {
        MsXmlWrapper doc(entry, false);
        if (doc.IsLoaded())
            title_ = textAt(doc, L"/appdata/title");
    } catch (const _com_error&) {
    }
    return title_;
}

// The cached skin path, else the skin folder (with a closing backslash) and the skin file name.
std::wstring UIConfigMgr::LoadAppData()
{
    if (!skinPath_.empty())
        return skinPath_;
    std::wstring entry;
    GetConfigData(L"UI", L"appdata", entry);
    if (entry.empty())
        return {};
    try {
        MsXmlWrapper doc(entry, false);
        if (!doc.IsLoaded())
            return {};
        std::wstring folder = textAt(doc, L"/appdata/skinfolder");
        if (!folder.empty() && folder.back() != L'\\')
            folder += L'\\';
        skinPath_ = folder + textAt(doc, L"/appdata/skinfilename");
    } catch (const _com_error&) {
        return {};
    }
    return skinPath_;
}
