// The alert program's road to the configuration store: entries by table, section and key, the
// requirement lists loaded once, and the skin file's path.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ReqrMnts.h"
#include "alertbase/IConfig.h"

namespace Alert {

class UIConfigMgr : public IConfig {
public:
    // The process-wide manager, created (and its requirement lists loaded) on first call.
    static UIConfigMgr* Instance();
    // Deletes the manager; the next Instance() makes a new one.
    static void DestroyInstance();

    // Loads the requirement lists.
    UIConfigMgr();
    // Lets the store release its tables; the requirement lists go with the map.
    ~UIConfigMgr() override;
    UIConfigMgr(const UIConfigMgr&) = delete;
    UIConfigMgr& operator=(const UIConfigMgr&) = delete;

    long GetConfigData(BYTE table, std::wstring section, std::wstring key, std::wstring& value) override;
    long GetConfigData0(std::wstring section, std::wstring key, std::wstring& value) override;
    long GetConfigData1(std::wstring section, std::wstring key, std::wstring& value) override;
    long SetConfigData(BYTE table, std::wstring section, std::wstring key, std::wstring& value) override;
    long SetConfigData0(std::wstring section, std::wstring key, std::wstring& value) override;
    long SetConfigData1(std::wstring section, std::wstring key, std::wstring& value) override;
    HRESULT GetRequirementList(const std::wstring& name, ReqrMnts** list) override;

    // The full path of the skin file, or empty; cached once found.
    std::wstring GetSkinPath();

private:
    void LoadRequirementsList();

    std::wstring skinPath_;
    std::map<std::wstring, std::unique_ptr<ReqrMnts>> requirements_;
};

} // namespace Alert
