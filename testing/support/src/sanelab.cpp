// The private SANE set-up.
#include "qvrtest/sanelab.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qvrtest {
// Writes dll.conf and test.conf into a fresh folder and points SANE_CONFIG_DIR at it.
SaneLab::SaneLab()
{
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = tmp && *tmp ? fs::path(tmp) : fs::temp_directory_path();
    folder_ = base / ("sane-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    std::ofstream(folder_ / "dll.conf") << "test\n";
    fs::copy_file(QVR_SANE_TEST_CONF, folder_ / "test.conf", fs::copy_options::overwrite_existing);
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
