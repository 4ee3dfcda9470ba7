// What the file-sending dialog's tests share: a file in the test's temporary folder and the
// message boxes shown.
#pragma once

#include "UIManager.h"
#include "plat/folders.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sendfiletest {

// Writes the bytes to a file of that name in the temporary folder.
inline std::filesystem::path writeFile(const std::string& name, const std::string& bytes)
{
    auto p = plat::tempDir() / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// Messages shown while it lives, answered with OK.
struct Messages {
    std::vector<std::wstring> shown;
    Messages()
    {
        UIManager::Instance()->SetMessageBoxTestHook([this](const std::wstring& text, unsigned) {
            shown.push_back(text);
            return UIManager::kIdOk;
        });
    }
    ~Messages() { UIManager::Instance()->SetMessageBoxTestHook({}); }
};

} // namespace sendfiletest
