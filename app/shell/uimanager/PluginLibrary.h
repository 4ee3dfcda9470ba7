// A plug-in library of logic classes: where a configured path may load from, and the loaded module.
#pragma once

#include <filesystem>
#include <string>

#include "plat/library.h"

class PluginLibrary {
public:
    // The file a configured path loads: an absolute path as written; a relative path or a bare
    // name inside the program folder. Empty for a relative path that leaves the program folder.
    static std::filesystem::path Resolve(const std::wstring& configured,
                                         const std::filesystem::path& programFolder);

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
