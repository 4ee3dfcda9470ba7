// A user guide installed for tests: the fixture guide copied into the home and registered for
// models in the machine's registry, the suite's Help.xml, a status panel index, a status-monitor
// document, a recording xdg-open first on PATH and, when asked, a desktop entry for PDF documents.
#pragma once

#include "common/FileUtil.h"
#include "plat/folders.h"
#include "plat/hex.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace guidelab {

namespace fs = std::filesystem;

// A file's bytes; empty when missing.
inline std::string read(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes a file, its folders made.
inline void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

struct Lab {
    fs::path root;
    fs::path guide{root / "guide"};
    fs::path bin{root / "bin"};
    fs::path record{root / "record.txt"};
    fs::path data = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder()));

    // The lab in the home, or in a folder of it; with the PDF reader's desktop entry when asked.
    explicit Lab(bool pdfReader = false, const std::string& folder = "")
        : root(folder.empty() ? qvrtest::currentHome().root() : qvrtest::currentHome().root() / folder)
    {
        fs::create_directories(root);
        fs::copy(QVR_GUIDE_FIXTURES "/guide", guide, fs::copy_options::recursive);
        fs::create_directories(bin);
        fs::copy_file(QVR_RECORDER, bin / "xdg-open");
        ::setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
        ::setenv("QVR_RECORD_ARGS", record.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root / "no-system-data").c_str(), 1);
        if (pdfReader) {
            std::string entry = read(QVR_GUIDE_FIXTURES "/pdfreader.desktop.in");
            entry.replace(entry.find("@READER@"), 8, QVR_RECORDER);
            write(plat::userDataDir() / "applications" / "pdfreader.desktop", entry);
            write(plat::userConfigDir() / "mimeapps.list",
                  "[Default Applications]\napplication/pdf=pdfreader.desktop\n");
        }
    }

    // Registers the guide for the model under the maker ("Calder" unless the model names it).
    void install(const std::wstring& model, const std::wstring& file = L"index.html", bool withFile = true)
    {
        plat::RegKey key;
        ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Calder\\" + model + L"\\Installed"), 0);
        key.setString(L"UserGuideDir", plat::fromUtf8(guide.string()));
        if (withFile)
            key.setString(L"UserGuideFile", file);
    }
    // Registers the status panel for the model with its index text.
    void installPanel(const std::wstring& model, const std::string& index)
    {
        write(root / "panel" / "help.xml", index);
        plat::RegKey key;
        ASSERT_EQ(key.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vistrel\\Calder\\" + model), 0);
        key.setString(L"SMOptionPath", plat::fromUtf8((root / "panel" / "sm.ini").string()));
    }
    // The suite's Help.xml; an empty text removes it.
    void helpIndex(const std::string& text)
    {
        const fs::path file = data / "UIScripts" / "Help" / "Help.xml";
        if (text.empty())
            fs::remove(file);
        else
            write(file, text);
    }
    // What the recording opener was started with (its one argument), removed; empty when it did not
    // run (the launcher waits for the opener to end).
    std::string opened()
    {
        const std::string lines = read(record);
        fs::remove(record);
        const std::size_t arg = lines.find("arg=");
        return arg == std::string::npos ? std::string()
                                        : lines.substr(arg + 4, lines.find('\n', arg) - arg - 4);
    }
    // The page address the redirect page sends the browser to.
    std::string redirected() const
    {
        const std::string text = read(data / "Help" / "redirect.html");
        const std::size_t start = text.find("this.location=\"");
        if (start == std::string::npos)
            return {};
        const std::size_t from = start + 15;
        return text.substr(from, text.find('"', from) - from);
    }
    // The page's address as the redirect names it: the guide's folder percent-encoded (a home may hold
    // blanks and letters beyond ASCII), the page and its bookmark as given.
    std::string address(const std::string& page) const
    {
        return "file://" + plat::percentEncode(guide.string() + "/", "-._~/") + page;
    }
};

} // namespace guidelab
