// What a macro of the alert mail's template ("^[NAME]^") expands to.
#pragma once

#include <string>

class IMacroDataProvider {
public:
    // The text of a marker ("^[NAME]^") whose name is given.
    virtual std::wstring getMacroData(const std::wstring& marker, const std::wstring& name) = 0;

protected:
    ~IMacroDataProvider() = default;
};
