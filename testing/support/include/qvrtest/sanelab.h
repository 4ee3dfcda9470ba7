// A private SANE set-up for tests: SANE_CONFIG_DIR points at a folder of our own holding a dll.conf
// that loads only the test backend and its test.conf (testing/support/sane, the README's run's too)
// with an A3 area (297 by 420 mm). The backend's feeder runs empty after 10 scans.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qvrtest {

class SaneLab {
public:
    // Writes the folder under the test's temporary folder and sets SANE_CONFIG_DIR to it.
    SaneLab();
    // Restores SANE_CONFIG_DIR as it was.
    ~SaneLab();
    SaneLab(const SaneLab&) = delete;
    SaneLab& operator=(const SaneLab&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // The first device of the test backend.
    static std::string device() { return "test:0"; }
    // Whether the test backend is installed.
    static bool available();

private:
    std::filesystem::path folder_;
    std::optional<std::string> saved_;
};

} // namespace qvrtest
