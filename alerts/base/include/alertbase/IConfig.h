// The alert program's configuration interface: the configuration store by table, section and key,
// and the named requirement lists. Table 0 is shared by all users, table 1 is the current user's.
#pragma once

#include <string>

#include "plat/types.h"

class ReqrMnts;

namespace Alert {

class IConfig {
public:
    virtual ~IConfig() = default;
    // Copies the entry into value: 0 when found, non-zero otherwise.
    virtual long GetConfigData(BYTE table, std::wstring section, std::wstring key, std::wstring& value) = 0;
    // GetConfigData of table 0.
    virtual long GetConfigData0(std::wstring section, std::wstring key, std::wstring& value) = 0;
    // GetConfigData of table 1.
    virtual long GetConfigData1(std::wstring section, std::wstring key, std::wstring& value) = 0;
    // Stores value under the entry: 0 when stored, non-zero otherwise.
    virtual long SetConfigData(BYTE table, std::wstring section, std::wstring key, std::wstring& value) = 0;
    // SetConfigData of table 0.
    virtual long SetConfigData0(std::wstring section, std::wstring key, std::wstring& value) = 0;
    // SetConfigData of table 1.
    virtual long SetConfigData1(std::wstring section, std::wstring key, std::wstring& value) = 0;
    // The list filed under exactly that name: S_OK, else E_FAIL with *list unchanged.
    virtual HRESULT GetRequirementList(const std::wstring& name, ReqrMnts** list) = 0;
};

} // namespace Alert
