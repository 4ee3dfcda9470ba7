// The process's configuration store behind IConfigMgr.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "ReqrMnts.h"
#include "common/MsXmlWrapper.h"
#include "plat/named.h"

class ConfigStore {
public:
    ConfigStore();
    ~ConfigStore();
    ConfigStore(const ConfigStore&) = delete;
    ConfigStore& operator=(const ConfigStore&) = delete;

    long Init();
    long Get(unsigned char selector, const std::wstring& section, const std::wstring& key,
             std::wstring& value);
    long Set(unsigned char selector, const std::wstring& section, const std::wstring& key,
             const std::wstring& value);

    // The requirement sets read from the shared file, by id.
    const std::map<std::wstring, std::unique_ptr<ReqrMnts>>& Requirements() const { return requirements_; }

    // The user's, the shared and the default shared file.
    static std::filesystem::path UserFile();
    static std::filesystem::path SharedFile();
    static std::filesystem::path DefaultSharedFile();
    // The name of the mutex shared by programs started from the same folder.
    static std::wstring MutexName();
    // Replaces the program folder that the default file and the mutex name come from (tests).
    static void SetProgramFolder(const std::filesystem::path& folder);

private:
    struct File {
        std::unique_ptr<MsXmlWrapper> doc;
        std::map<std::wstring, xmlNode*> entries;
    };

    bool LoadFile(int which);
    void LoadRequirements();
    File& FileOf(unsigned char selector) { return selector ? files_[1] : files_[0]; }

    File files_[2]; // 0 shared, 1 user
    std::map<std::wstring, std::unique_ptr<ReqrMnts>> requirements_;
    plat::NamedMutex mutex_;
};
