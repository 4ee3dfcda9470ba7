// The spooler companion's class registration: the registrar's keys under the classes root (the
// machine's, or the user's under the per-user switches) and the session bus's activation file
// "Tandry.exe -Embedding", written and removed together.
#pragma once

#include <filesystem>

#include "plat/com_registration.h"

// The keys of CLSID_CTandry with its ProgIDs, naming `program` as its local server.
plat::com::KeyTable TandryKeys(const std::filesystem::path& program);
// Writes the keys and the activation file; the first failure.
HRESULT RegisterTandry(bool perUser, const std::filesystem::path& program);
// Removes both; the classes root's CLSID key stays.
HRESULT UnregisterTandry(bool perUser, const std::filesystem::path& program);
