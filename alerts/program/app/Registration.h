// The alert program's class: its registry keys and its session-bus activation file.
#pragma once

#include <filesystem>

#include "plat/types.h"

namespace Alert {

// Writes the class's keys under the classes root and the activation file "Calder.Alert -Embedding".
HRESULT RegisterAlertServer(const std::filesystem::path& program);
// Removes both; missing ones are no failure.
HRESULT UnregisterAlertServer();

} // namespace Alert
