// The folder of Debug.ini and Log.txt.
#include "Services/ShellFolderHelpers.h"

#include "plat/folders.h"

// The user's data folder, when it is an absolute path.
std::string GetBaseFolder()
{
    const std::filesystem::path base = plat::userDataDir();
    return base.is_absolute() ? base.string() : std::string();
}

// The base, then each given part after a separator.
std::string JoinPath(const std::string& base, std::initializer_list<const char*> parts)
{
    if (base.empty())
        return {};
    std::string path = base;
    for (const char* part : parts)
        if (part) {
            path += '/';
            path += part;
        }
    return path;
}

// The settings file.
std::string DebugIniPath()
{
    return JoinPath(GetBaseFolder(), {"Tolvane", "Debug.ini"});
}

// The shared log file.
std::string LogFilePath()
{
    return JoinPath(GetBaseFolder(), {"Tolvane", "Log.txt"});
}
