// The private SANE set-up.
#include "qvrtest/sanelab.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qvrtest {
namespace {

// The test backend's settings: one device, colour at 8 bits, an A3 area.
constexpr const char* kTestConf = "number_of_devices 1\n"
                                  "mode Color\n"
                                  "depth 8\n"
                                  "hand-scanner false\n"
                                  "three-pass false\n"
                                  "three-pass-order RGB\n"
                                  "resolution_min 1.0\n"
                                  "resolution_max 1200.0\n"
                                  "resolution_quant 1.0\n"
                                  "resolution 75.0\n"
                                  "test-picture \"Color pattern\"\n"
                                  "invert-endianess false\n"
                                  "read-limit false\n"
                                  "read-limit-size 1\n"
                                  "read-delay false\n"
                                  "read-delay-duration 1000\n"
                                  "read-status-code \"Default\"\n"
                                  "fuzzy-parameters false\n"
                                  "ppl-loss 0\n"
                                  "non-blocking false\n"
                                  "select-fd false\n"
                                  "enable-test-options false\n"
                                  "geometry_min 0.0\n"
                                  "geometry_max 420.0\n"
                                  "geometry_quant 1.0\n"
                                  "tl_x 0.0\n"
                                  "tl_y 0.0\n"
                                  "br_x 297.0\n"
                                  "br_y 420.0\n";

} // namespace

// Writes dll.conf and test.conf into a fresh folder and points SANE_CONFIG_DIR at it.
SaneLab::SaneLab()
{
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = tmp && *tmp ? fs::path(tmp) : fs::temp_directory_path();
    folder_ = base / ("sane-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    std::ofstream(folder_ / "dll.conf") << "test\n";
    std::ofstream(folder_ / "test.conf") << kTestConf;
    if (const char* old = std::getenv("SANE_CONFIG_DIR"))
        saved_ = old;
    ::setenv("SANE_CONFIG_DIR", folder_.c_str(), 1);
}

// Puts SANE_CONFIG_DIR back.
SaneLab::~SaneLab()
{
    if (saved_)
        ::setenv("SANE_CONFIG_DIR", saved_->c_str(), 1);
    else
        ::unsetenv("SANE_CONFIG_DIR");
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

// Looks for the test backend's library where Debian installs it.
bool SaneLab::available()
{
    std::error_code ec;
    return fs::exists("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", ec) ||
           fs::exists("/usr/lib/sane/libsane-test.so.1", ec);
}

} // namespace qvrtest
