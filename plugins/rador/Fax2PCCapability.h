// The fax capabilities of the selected device, read from its capability document: its USB
// identity, its model identifier, and whether it offers fax to PC and multi-forwarding.
#pragma once

#include <string>

struct Fax2PCCapability {
    std::wstring VidPid;
    std::wstring Vid;
    std::wstring Pid;
    std::wstring document;
    bool pcFax = false;
    bool multiForward = false;
    std::wstring MDL;

    // Fills the fields from the document text; an empty or malformed document leaves them.
    void ParseCapability();
};
