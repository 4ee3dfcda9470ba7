// The process-wide UI configuration manager: the application's road to the configuration store, the
// named requirement lists, the plug-in libraries to load and the application data.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "IConfig.h"
#include "ReqrMnts.h"

class UIConfigMgr : public IConfig {
public:
    // The process-wide UI configuration manager, created on first call.
    static UIConfigMgr* Instance();
    // Destroys the manager; the lists handed out by GetRequirement go with it.
    static void DeleteInstance();

    UIConfigMgr() = default;
    ~UIConfigMgr() override;
    UIConfigMgr(const UIConfigMgr&) = delete;
    UIConfigMgr& operator=(const UIConfigMgr&) = delete;

    long GetConfigDataEx(BYTE store, std::wstring section, std::wstring key, std::wstring& value) override;
    long GetConfigData(std::wstring section, std::wstring key, std::wstring& value) override;
    long GetUserConfigData(std::wstring section, std::wstring key, std::wstring& value) override;
    long SetConfigDataEx(BYTE store, std::wstring section, std::wstring key, std::wstring& value) override;
    long SetConfigData(std::wstring section, std::wstring key, std::wstring& value) override;
    long SetUserConfigData(std::wstring section, std::wstring key, std::wstring& value) override;
    HRESULT GetRequirement(const wchar_t* id, ReqrMnts** out) override;

    // Files the named requirement lists; false when the configuration holds no readable list entry.
    bool LoadRequirements();
    // Appends the configured plug-in library paths; false when the entry is absent or empty.
    bool GetLogicClassLibraries(std::list<std::wstring>& paths);
    // The application title, read once it is not empty.
    std::wstring GetApplicationTitle();
    // The full path of the skin file, read once it is not empty.
    std::wstring LoadAppData();

private:
    std::wstring title_;
    std::wstring skinPath_;
    std::map<std::wstring, std::unique_ptr<ReqrMnts>> requirements_;
};
