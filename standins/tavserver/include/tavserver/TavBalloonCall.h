// One call of the server's balloon interface as the stand-in records it, for tests to read.
#pragma once

#include <cstdint>
#include <string>

#include "plat/guid.h"
#include "plat/types.h"

struct TavBalloonCall {
    enum class Kind { Prepare, Show, Hide };
    Kind kind = Kind::Show;
    std::uint32_t owner = 0;
    LONG iconId = 0;
    ULONG timeoutMs = 0;
    ULONG iconKind = 0;
    ULONG reserved = 0;
    CLSID clickClass{};
    CLSID closeClass{};
    std::wstring text;
    std::wstring title;

    // "prepare icon=5", "hide icon=5", or "show icon=5 timeout=1000 kind=0 reserved=0
    // click={...} close={...} title=<title> text=<text>" (texts in UTF-8).
    std::string Describe() const;
};
