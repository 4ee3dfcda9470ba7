// The configuration interface handed to every logic class and plug-in library. Crosses the plug-in
// boundary as a table of virtual functions: keep the slot order. Store 0 is shared by all users,
// store 1 is the current user's.
#pragma once

#include <string>

#include "plat/types.h"

class ReqrMnts;

class IConfig {
public:
    virtual ~IConfig() = default;
    // Copies the entry's XML text into value: 0 when found, 1 otherwise (value unchanged).
    virtual long GetConfigDataEx(BYTE store, std::wstring section, std::wstring key, std::wstring& value) = 0;
    // GetConfigDataEx of store 0.
    virtual long GetConfigData(std::wstring section, std::wstring key, std::wstring& value) = 0;
    // GetConfigDataEx of store 1.
    virtual long GetUserConfigData(std::wstring section, std::wstring key, std::wstring& value) = 0;
    // Replaces the entry by value: 0 when the store took it, 1 otherwise.
    virtual long SetConfigDataEx(BYTE store, std::wstring section, std::wstring key, std::wstring& value) = 0;
    // SetConfigDataEx of store 0.
    virtual long SetConfigData(std::wstring section, std::wstring key, std::wstring& value) = 0;
    // SetConfigDataEx of store 1.
    virtual long SetUserConfigData(std::wstring section, std::wstring key, std::wstring& value) = 0;
    // The requirement list filed under exactly that id: S_OK, else E_FAIL with *out unchanged.
    virtual HRESULT GetRequirement(const wchar_t* id, ReqrMnts** out) = 0;
};
