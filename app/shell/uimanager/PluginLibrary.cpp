#include "uimanager/PluginLibrary.h"

#include <algorithm>
#include <dlfcn.h>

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
    Free();
    module_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module_ == nullptr) {
        const char* why = ::dlerror();
        plat::tracef("PluginLibrary::Load: %s: %s", file.c_str(), why ? why : "not loaded");
        return false;
    }
    file_ = file;
    return true;
}

// The exported name's address.
void* PluginLibrary::Symbol(const char* name) const
{
    return module_ != nullptr ? ::dlsym(module_, name) : nullptr;
}

// Frees the library.
void PluginLibrary::Free()
{
    if (module_ != nullptr)
        ::dlclose(module_);
    module_ = nullptr;
    file_.clear();
}
