// File helpers of the PC-fax tests: whole files read and written in the test's home.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/FileUtil.h"
#include "plat/text.h"

namespace radortest {

// The user's "FaxConfig" file of that name.
inline std::filesystem::path faxFile(const char* name)
{
    return std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "FaxConfig" / name;
}

// A whole file's bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file written whole, its folders made.
inline void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace radortest
