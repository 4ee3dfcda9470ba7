// A temporary home: the user's folders, the desktop's machine folders, the registry store, the machine-wide
// folders and the named-object namespace all point into a fresh temporary directory while it lives.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qvrtest {

class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path dataHome() const { return root_ / "data"; }
    std::filesystem::path configHome() const { return root_ / "config"; }
    // The machine's configuration folders ($XDG_CONFIG_DIRS): autostart entries go there.
    std::filesystem::path configDirs() const { return root_ / "xdg-config"; }
    std::filesystem::path machineData() const { return root_ / "machine-data"; }
    std::filesystem::path machineConfig() const { return root_ / "machine-config"; }
    std::filesystem::path tmp() const { return root_ / "tmp"; }

private:
    std::filesystem::path root_;
    TempHome* outer_ = nullptr; // the home that was current before this one
    std::map<std::string, std::optional<std::string>> saved_;
};

// The home of the running test (set up by the test main for every test), or the innermost one a test made.
TempHome& currentHome();

} // namespace qvrtest
