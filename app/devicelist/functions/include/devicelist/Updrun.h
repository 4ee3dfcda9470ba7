// The process-wide holder of the outside update-executer library, through which the colour-manager
// program is started.
#pragma once

#include <cstdint>
#include <filesystem>

#include "plat/library.h"

class PrinterInfo;

class Updrun {
public:
    // The holder, created on first call; enabled when "oem.properties.huel_enable" is "Enable".
    static Updrun* Instance();
    // Frees the library and deletes the holder; the next Instance makes a new one.
    static void DestroyInstance();

    // The library's file name, looked for in the program folder (then the "lib" folder beside it).
    static const char* LibraryName();
    // When enabled, loads the library again and looks up its three entries.
    void Load();
    // Asks the library to start the colour manager for the entry; true when it answers 1 (started).
    // `status` gets the answer, or stays 0 when the library was not asked.
    bool Run(const PrinterInfo& entry, int& status);

    bool IsEnabled() const { return enabled_ != 0; }

    Updrun(const Updrun&) = delete;
    Updrun& operator=(const Updrun&) = delete;

private:
    explicit Updrun(bool enabled);
    ~Updrun() = default;

    using ExecuteEntry = int (*)(int, int, const wchar_t*);
    using IsSupportEntry = int (*)(const wchar_t*);
    using LatestUrlEntry = int (*)(wchar_t*, int);

    plat::SharedLibrary library_;
    ExecuteEntry execute_ = nullptr;
    IsSupportEntry isSupport_ = nullptr;
    LatestUrlEntry latestUrl_ = nullptr;
    std::uint8_t enabled_ = 0;
};
