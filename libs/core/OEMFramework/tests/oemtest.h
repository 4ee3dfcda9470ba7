// Shared helpers of the OEM framework tests.
#pragma once

#include "OEMFramework/COEMManager.h"
#include "plat/text.h"
#include "plat/types.h"

#include <filesystem>
#include <fstream>
#include <string>

// A manager that loads a given file instead of the one beside the library.
class FileManager : public COEMManager {
public:
    using COEMManager::InitializeFrom;
};

// Writes an OEM description into the test's temporary folder and returns its path.
inline std::wstring writeConfig(const std::string& name, const std::string& xml)
{
    std::filesystem::path p = std::filesystem::temp_directory_path() / name;
    std::ofstream(p, std::ios::binary) << xml;
    return plat::fromUtf8(p.string());
}
