// The configuration server as the scan-to-PC program loads it: the built library copied into a
// folder of its own beside the launch probe as "Tandry.exe" and as the main program, registered in
// the test's home; the probe's starts are read from QVR_LAUNCH_LOG.
#pragma once

#include "plat/library.h"
#include "plat/types.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace serverfixture {

namespace fs = std::filesystem;

using InstallFunction = HRESULT (*)(BOOL, const wchar_t*);

inline std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const fs::path& p, const std::string& text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// The launch log once it holds `lines` lines, or what it holds after five seconds.
inline std::string waitForLines(const fs::path& log, std::size_t lines)
{
    for (int i = 0; i < 500; ++i) {
        std::string text = readFile(log);
        if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines)
            return text;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return readFile(log);
}

class InstalledServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::path root = qvrtest::currentHome().root();
        server_ = root / "server";
        fs::create_directories(server_);
        fs::copy_file(QVR_PCSCANCONFIG_LIBRARY, server_ / "QVRPCScanConfig.so");
        fs::copy_file(LAUNCHPROBE_PROGRAM, server_ / "Tandry.exe");
        fs::copy_file(LAUNCHPROBE_PROGRAM, server_ / "Calder.Application");
        log_ = root / "launch.log";
        ::setenv("QVR_LAUNCH_LOG", log_.c_str(), 1);
        static plat::SharedLibrary lib((server_ / "QVRPCScanConfig.so").string());
        ASSERT_TRUE(lib.loaded()) << lib.error();
        ASSERT_EQ(lib.function<InstallFunction>("DllInstall")(TRUE, L"user"), S_OK);
    }
    fs::path server_;
    fs::path log_;
};

} // namespace serverfixture
