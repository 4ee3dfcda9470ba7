// String enumerators: IEnumString, and one over a list of texts.
#pragma once

#include "plat/com.h"

#include <string>
#include <vector>

// A string enumerator; the strings come from CoTaskMemAlloc and the caller frees each.
struct IEnumString : IUnknown {
    static constexpr IID iid = plat::com::guid("{00000101-0000-0000-C000-000000000046}");
    // Up to `count` strings; S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG count, wchar_t** strings, ULONG* fetched) = 0;
    // Passes over `count` strings; S_FALSE when fewer were left.
    virtual HRESULT Skip(ULONG count) = 0;
    // Back to the first string.
    virtual HRESULT Reset() = 0;
    // A new enumerator at the same place.
    virtual HRESULT Clone(IEnumString** copy) = 0;

protected:
    ~IEnumString() = default;
};

inline constexpr IID IID_IEnumString = IEnumString::iid;

namespace plat::com {

// A new enumerator over a copy of the texts, at the first one.
HRESULT createStringEnumerator(std::vector<std::wstring> texts, IEnumString** out);

} // namespace plat::com
