// A group of values answering lookups by dotted key.
#pragma once

#include <string>

class IProperty {
public:
    virtual ~IProperty() = default;
    // Looks a key up into the output; 0 when found, E_FAIL otherwise.
    virtual long GetValue(std::wstring key, std::wstring& value) = 0;
};
