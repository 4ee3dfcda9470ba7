// The device I/O library's UI configuration manager: configuration texts of the shared
// configuration store by two names, and the requirement lists stored there, loaded when the
// manager is first made.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ReqrMnts.h"
#include "common/Singleton.h"

namespace Alert::DevIO {

class UIConfigMgr {
public:
    // The process's manager, made once (its requirement lists loaded) under a lock.
    static UIConfigMgr* Instance();

    // The text stored under the two names in the store of the kind (0 the shared one); the store's
    // result, negative when nothing was read.
    long GetConfigData(unsigned char kind, const std::wstring& section, const std::wstring& key,
                       std::wstring& value);
    // Stores a text under the two names; the store's result.
    long SetConfigData(unsigned char kind, const std::wstring& section, const std::wstring& key,
                       const std::wstring& value);
    // The requirement list of the id: 0 with it, 0x80004005 when there is none.
    long GetRequirement(const std::wstring& id, const ReqrMnts*& list) const;

private:
    friend class Singleton<UIConfigMgr>;
    // Loads the requirement lists.
    UIConfigMgr();
    // Reads the lists stored under "requirements" and "reqmntlist".
    bool LoadRequirements();

    std::map<std::wstring, std::unique_ptr<ReqrMnts>> requirements_;
};

} // namespace Alert::DevIO
