#include "common/WholeFile.h"

#include <fstream>
#include <ios>
#include <iterator>
#include <system_error>

namespace FileUtil {

// The stream's bytes, or false when a read fails (the standard library throws on some failures,
// such as a folder's read).
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes)
{
    bytes.clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    try {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        bytes.clear();
        return false;
    }
    if (in.bad()) {
        bytes.clear();
        return false;
    }
    return true;
}

} // namespace FileUtil
