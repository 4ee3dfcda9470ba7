#include "uimanager/PluginLibrary.h"

#include <algorithm>

#include "plat/trace.h"

namespace fs = std::filesystem;

// Absolute paths load as written; relative ones only from inside the program folder.
fs::path PluginLibrary::Resolve(const std::wstring& configured, const fs::path& programFolder)
{
    std::wstring text = configured;
    std::replace(text.begin(), text.end(), L'\\', L'/');
    if (text.empty())
        return fs::path();
    fs::path p(text);
    if (p.is_absolute())
        return p.lexically_normal();
    if (programFolder.empty())
        return fs::path();
    fs::path folder = programFolder.lexically_normal();
    fs::path full = (folder / p).lexically_normal();
    fs::path rel = full.lexically_relative(folder);
    if (rel.empty() || *rel.begin() == ".." || rel == ".")
        return fs::path();
    return full;
}

// Loads the library with its symbols resolved now and kept local.
bool PluginLibrary::Load(const fs::path& file)
{
    // A bare file name would go to the loader's search: Resolve gives paths with a folder.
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
