// Test fixture: the shared configuration file made of the given sections, read by a fresh store.
// Needs the configuration store's own folder (libs/core/Config/src) on the include path.
#pragma once

#include "Config/IConfigMgr.h"
#include "ConfigStore.h"
#include "qvrtest/home.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace qvrtest {

class ConfigHome {
public:
    // Writes the program folder's Config.xml, which the store copies as the shared file.
    explicit ConfigHome(const std::string& sections)
    {
        IConfigMgr::IUnInitConfigMgr();
        std::filesystem::remove(ConfigStore::SharedFile());
        std::filesystem::remove(ConfigStore::UserFile());
        std::filesystem::path program = qvrtest::currentHome().root() / "program";
        std::filesystem::create_directories(program);
        std::ofstream(program / "Config.xml") << "<QVRConfig>" << sections << "</QVRConfig>";
        ConfigStore::SetProgramFolder(program);
    }
    // Lets the store go and restores the program folder.
    ~ConfigHome()
    {
        IConfigMgr::IUnInitConfigMgr();
        ConfigStore::SetProgramFolder({});
    }
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;
};

// A section holding one entry.
inline std::string section(const std::string& id, const std::string& entry)
{
    return "<section id=\"" + id + "\">" + entry + "</section>";
}

// The "UI" section holding one entry.
inline std::string uiSection(const std::string& entry)
{
    return section("UI", entry);
}

} // namespace qvrtest
