// The suite's COM identities in their several written forms.
#pragma once

#include "plat/guid.h"

#include <cstdint>
#include <string>

// A numeric COM identity.
using OEMGUID = GUID;

// One identity: numeric, as a brace initializer, braced registry form and bare form.
struct _GUID_IN_VARIOUS_FORMATS {
    OEMGUID guid;
    std::wstring strInitializer;
    std::wstring strBraced;
    std::wstring strBare;
};

enum enGUIDTYPE : std::int32_t {
    enGUIDTYPE_PROGID = 1,
    enGUIDTYPE_APPID = 2,
    enGUIDTYPE_LIBID = 3,
    enGUIDTYPE_CLSID = 4,
    enGUIDTYPE_IID = 5,
    enGUIDTYPE_OTHER = 6,
};
