// The process-wide registry of the built-in functions by id, read from the built-in list.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "appbox/CmnFunction.h"

class CmnFunctionRegistry {
public:
    // The registry, created on first call.
    static CmnFunctionRegistry* Instance();
    // Deletes the registry and its functions.
    static void DeleteInstance();

    CmnFunctionRegistry() = default;
    ~CmnFunctionRegistry() = default;
    CmnFunctionRegistry(const CmnFunctionRegistry&) = delete;
    CmnFunctionRegistry& operator=(const CmnFunctionRegistry&) = delete;

    // Reads the built-in list and files each function that loads under its id; answers true.
    bool Load();
    // The function filed under the id; null when none.
    QVR::UI::CmnFunction* Find(const std::wstring& id) const;

private:
    std::map<std::wstring, std::unique_ptr<QVR::UI::CmnFunction>> functions_;
};
