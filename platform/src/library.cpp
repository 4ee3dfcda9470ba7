#include "plat/library.h"

#include "loader_lock.h"
#include "plat/folders.h"
#include "plat/text.h"

#include <algorithm>
#include <dlfcn.h>
#include <system_error>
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

namespace detail {

std::recursive_mutex& loaderLock()
{
    static std::recursive_mutex lock;
    return lock;
}

} // namespace detail

// An absolute path as it is; a relative one inside the folder, from the folder or the "lib" beside it.
std::filesystem::path locateLibrary(const std::wstring& nameOrPath,
                                    const std::filesystem::path& programFolder)
{
    std::wstring text = nameOrPath;
    std::replace(text.begin(), text.end(), L'\\', L'/');
    if (text.empty())
        return {};
    const std::filesystem::path path(toUtf8(text));
    if (path.is_absolute())
        return path.lexically_normal();
    if (programFolder.empty())
        return {};
    std::filesystem::path program = programFolder.lexically_normal();
    if (!program.has_filename())
        program = program.parent_path(); // a trailing "/"
    const std::filesystem::path inside = (program / path).lexically_normal().lexically_relative(program);
    if (inside.empty() || inside == "." || *inside.begin() == "..")
        return {};
    std::error_code ec;
    for (const std::filesystem::path& folder : {program, program.parent_path() / "lib"})
        if (std::filesystem::is_regular_file(folder / inside, ec))
            return folder / inside;
    return {};
}

// From the running program's folder.
std::filesystem::path locateLibrary(const std::wstring& nameOrPath)
{
    return locateLibrary(nameOrPath, programDir());
}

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
    std::lock_guard lock(detail::loaderLock());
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
    if (handle_) {
        std::lock_guard lock(detail::loaderLock());
        ::dlclose(handle_);
    }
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
