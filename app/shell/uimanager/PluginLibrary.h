// A plug-in library of logic classes, loaded from the file plat::locateLibrary finds for its
// configured path.
#pragma once

#include <filesystem>
#include <string>

#include "plat/library.h"

class PluginLibrary {
public:
    // Loads the library; false when it does not load.
    bool Load(const std::filesystem::path& file);
    // The address of an exported name, null when missing or not loaded.
    void* Symbol(const char* name) const;
    // Frees the library when it is loaded.
    void Free();
    bool IsLoaded() const { return module_.loaded(); }
    const std::filesystem::path& File() const { return module_.name(); }

private:
    plat::SharedLibrary module_;
};
