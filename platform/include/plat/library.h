// Shared libraries loaded at run time: by name through the loader's search or by path, with typed
// symbol lookup and the loader's own error text. The library is unloaded when its owner goes. The
// suite finds its outside libraries (plug-ins, the power-save, update, search and device-manager
// libraries) by one rule, locateLibrary.
#pragma once

#include <filesystem>
#include <string>

namespace plat {

// The file an outside library loads from: an absolute path as written; a relative one (a bare file
// name or a path below the folder, a backslash read as "/") that stays inside the program folder, from the
// program folder, else from the "lib" folder beside it, whichever holds it first. Empty for a path
// that leaves the folder, and when neither holds it: never the loader's own search.
std::filesystem::path locateLibrary(const std::wstring& nameOrPath,
                                    const std::filesystem::path& programFolder);
// The same from the running program's folder.
std::filesystem::path locateLibrary(const std::wstring& nameOrPath);

// How a shared library is loaded.
struct SharedLibraryOptions {
    // Keep the library mapped for the life of the process even after it is unloaded here.
    bool keepMapped = false;
};

class SharedLibrary {
public:
    using Options = SharedLibraryOptions;

    SharedLibrary() = default;
    // Loads the library at once; see load().
    explicit SharedLibrary(const std::filesystem::path& nameOrPath, Options options = {});
    // Unloads the library when one is loaded.
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads a library by bare name (the loader's search) or by path (a name holding "/"), with every
    // symbol bound now and kept local; unloads the one held before. False with error() set when it
    // does not load.
    bool load(const std::filesystem::path& nameOrPath, Options options = {});
    // Unloads the library; nothing when none is loaded.
    void unload();
    // Whether a library is loaded.
    bool loaded() const { return handle_ != nullptr; }
    explicit operator bool() const { return loaded(); }
    // The name or path the library was loaded by.
    const std::filesystem::path& name() const { return name_; }

    // The address of an exported name; null with error() set when it is missing or nothing is loaded.
    void* symbol(const char* name) const;
    // An exported function as the given function pointer type; null when missing.
    template <typename Fn> Fn function(const char* name) const { return reinterpret_cast<Fn>(symbol(name)); }
    // The loader's text of the last failed load or lookup; empty after a success.
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::filesystem::path name_;
    mutable std::string error_;
};

} // namespace plat
