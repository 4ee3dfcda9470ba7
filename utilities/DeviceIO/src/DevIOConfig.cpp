#include "DevIOConfig.h"

#include "Config/IConfigMgr.h"
#include "DeviceIO/DeviceIORecords.h"
#include "common/Singleton.h"

namespace Alert::DevIO {

// Made once (the requirement lists loaded inside the singleton's lock); never destroyed while the
// library is loaded.
UIConfigMgr* UIConfigMgr::Instance()
{
    return Singleton<UIConfigMgr>::Instance();
}

// The lists of the shared store.
UIConfigMgr::UIConfigMgr()
{
    LoadRequirements();
}

// The store's text.
long UIConfigMgr::GetConfigData(unsigned char kind, const std::wstring& section, const std::wstring& key,
                                std::wstring& value)
{
    return IConfigMgr::IGetConfigData(kind, section, key, value);
}

// Into the store.
long UIConfigMgr::SetConfigData(unsigned char kind, const std::wstring& section, const std::wstring& key,
                                const std::wstring& value)
{
    std::wstring text = value;
    return IConfigMgr::ISetConfigData(kind, section, key, text);
}

// The list filed under the id.
long UIConfigMgr::GetRequirement(const std::wstring& id, const ReqrMnts*& list) const
{
    const auto it = requirements_.find(id);
    if (it == requirements_.end())
        return kDevIONoValue;
    list = it->second.get();
    return 0;
}

// The shared store's requirement lists.
bool UIConfigMgr::LoadRequirements()
{
    std::wstring text;
    if (GetConfigData(0, L"requirements", L"reqmntlist", text) < 0 || text.empty())
        return false;
    return ReqrMnts::LoadList(text, requirements_);
}

} // namespace Alert::DevIO
