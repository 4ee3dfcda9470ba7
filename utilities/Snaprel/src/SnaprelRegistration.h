// The screen-print program's class registration: the registrar's keys under the classes root (the
// machine's, or the user's under the per-user switches) and the session bus's activation file
// naming the program, written and removed together.
#pragma once

#include <filesystem>

#include "common/EnrollScrPrtDevices.h"
#include "plat/com_registration.h"

// The keys of CLSID_ScreenPrintNotify with its ProgIDs, naming `program` as its local server.
plat::com::KeyTable SnaprelKeys(const std::filesystem::path& program);
// Writes the keys and the activation file; the first failure.
HRESULT RegisterSnaprel(bool perUser, const std::filesystem::path& program);
// Removes both; the classes root's CLSID key stays.
HRESULT UnregisterSnaprel(bool perUser, const std::filesystem::path& program);
