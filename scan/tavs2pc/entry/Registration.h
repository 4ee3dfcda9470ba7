// The registration of the scan-to-PC program's classes: their registry keys (the machine's classes,
// or the user's under the per-user switches) and the session bus's activation files.
#pragma once

#include <plat/guid.h>
#include <plat/types.h>

#include <filesystem>
#include <string>
#include <vector>

struct S2PCClass {
    CLSID clsid;
    const wchar_t* progId;
    const wchar_t* description;
    GUID libId;
    bool programmable;
    bool onBus; // served on the session bus, with an activation file
};

// The program's classes: the callback, the two processors, and the callback under the class the
// suite's scan and fax tasks name.
const std::vector<S2PCClass>& S2PCClasses();

// Writes every class's keys (after removing an older CLSID key) and the activation files naming
// `program`; the first failure's HRESULT.
HRESULT RegisterS2PCServer(bool perUser, const std::filesystem::path& program);
// Removes the keys and the activation files.
HRESULT UnregisterS2PCServer(bool perUser);
