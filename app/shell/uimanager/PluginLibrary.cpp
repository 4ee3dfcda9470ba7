#include "uimanager/PluginLibrary.h"

#include "plat/trace.h"

namespace fs = std::filesystem;

// Loads the library with its symbols resolved now and kept local.
bool PluginLibrary::Load(const fs::path& file)
{
    // A bare file name would go to the loader's search: plat::locateLibrary gives paths with a folder.
    fs::path path = file.has_parent_path() ? file : fs::path(".") / file;
    if (!module_.load(path)) {
        plat::tracef("PluginLibrary::Load: %s: %s", path.c_str(), module_.error().c_str());
        return false;
    }
    return true;
}

// The exported name's address.
void* PluginLibrary::Symbol(const char* name) const
{
    return module_.symbol(name);
}

// Frees the library.
void PluginLibrary::Free()
{
    module_.unload();
}
