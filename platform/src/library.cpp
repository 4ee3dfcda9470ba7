#include "plat/library.h"

#include <dlfcn.h>
#include <utility>

namespace plat {
namespace {

// The loader's pending error text, or the fallback when it has none.
std::string loaderError(const char* fallback)
{
    const char* why = ::dlerror();
    return why ? std::string(why) : std::string(fallback);
}

} // namespace

// Loads the library at once.
SharedLibrary::SharedLibrary(const std::filesystem::path& nameOrPath, Options options)
{
    load(nameOrPath, options);
}

// Unloads the library when one is loaded.
SharedLibrary::~SharedLibrary()
{
    unload();
}

// Takes over the other's library; the other is left empty.
SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), name_(std::move(other.name_)),
      error_(std::move(other.error_))
{
    other.name_.clear();
}

// Unloads the own library and takes over the other's.
SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept
{
    if (this != &other) {
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
        name_ = std::move(other.name_);
        error_ = std::move(other.error_);
        other.name_.clear();
    }
    return *this;
}

// Loads by name or path with symbols bound now and kept local.
bool SharedLibrary::load(const std::filesystem::path& nameOrPath, Options options)
{
    unload();
    if (nameOrPath.empty()) {
        error_ = "no library name given";
        return false;
    }
    int flags = RTLD_NOW | RTLD_LOCAL;
    if (options.keepMapped)
        flags |= RTLD_NODELETE;
    ::dlerror();
    handle_ = ::dlopen(nameOrPath.c_str(), flags);
    if (!handle_) {
        error_ = loaderError("the library could not be loaded");
        return false;
    }
    name_ = nameOrPath;
    error_.clear();
    return true;
}

// Unloads the library and forgets its name.
void SharedLibrary::unload()
{
    if (handle_)
        ::dlclose(handle_);
    handle_ = nullptr;
    name_.clear();
}

// The address of an exported name.
void* SharedLibrary::symbol(const char* name) const
{
    if (!handle_) {
        error_ = "no library is loaded";
        return nullptr;
    }
    if (!name || !*name) {
        error_ = "no symbol name given";
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address) {
        error_ = loaderError("the symbol is missing");
        return nullptr;
    }
    error_.clear();
    return address;
}

} // namespace plat
