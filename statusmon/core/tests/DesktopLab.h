// launchprobe as the desktop's browser: a desktop entry handling web addresses and PDF documents,
// in desktop folders of the test's own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "launchprobe/control.h"
#include "qvrtest/home.h"

namespace desktoplab {

// launchprobe installed as "webprobe", the default handler of web addresses and PDF documents, in
// desktop folders of the test's own.
class Desktop {
public:
    Desktop()
    {
        const std::filesystem::path home = qvrtest::currentHome().root();
        browser_ = home / "bin" / "webprobe";
        launchprobetest::LaunchLog::install(browser_);
        const std::filesystem::path apps = home / "desktop" / "applications";
        std::filesystem::create_directories(apps);
        std::ofstream(apps / "webprobe.desktop")
            << "[Desktop Entry]\nType=Application\nName=Web probe\nExec=" << browser_.string()
            << " %u\nMimeType=x-scheme-handler/http;application/pdf;\n";
        const std::filesystem::path config = home / "desktop-config";
        std::filesystem::create_directories(config);
        std::ofstream(config / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/http=webprobe.desktop\n"
               "application/pdf=webprobe.desktop\n";
        setenv("XDG_DATA_DIRS", (home / "desktop").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
    }
    ~Desktop()
    {
        unsetenv("XDG_DATA_DIRS");
        unsetenv("XDG_CONFIG_DIRS");
    }
    const std::filesystem::path& browser() const { return browser_; }

private:
    std::filesystem::path browser_;
};

} // namespace desktoplab
