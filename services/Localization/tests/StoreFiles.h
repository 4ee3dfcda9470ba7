// Writes string stores into the test home's data folder ("Strings/..."), in UTF-8 as written or
// converted by iconv to UTF-16LE, with or without a byte-order mark.
#pragma once

#include "common/FileUtil.h"
#include "plat/text.h"
#include "qvrtest/child.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace storefiles {

enum class Encoding { utf8, utf8Bom, utf16, utf16Bom };

// The data folder's "Strings".
inline std::filesystem::path stringsFolder()
{
    return std::filesystem::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "Strings";
}

// Writes `text` (UTF-8) to Strings/<relative> in the encoding; UTF-16 goes through iconv.
inline void write(const std::string& relative, const std::string& text, Encoding encoding = Encoding::utf8)
{
    namespace fs = std::filesystem;
    const fs::path target = stringsFolder() / relative;
    fs::create_directories(target.parent_path());
    const bool bom = encoding == Encoding::utf8Bom || encoding == Encoding::utf16Bom;
    const std::string source = (bom ? "\xEF\xBB\xBF" : "") + text;
    if (encoding == Encoding::utf8 || encoding == Encoding::utf8Bom) {
        std::ofstream(target, std::ios::binary | std::ios::trunc) << source;
        return;
    }
    const fs::path utf8 = qvrtest::currentHome().tmp() / "store.utf8";
    fs::create_directories(utf8.parent_path());
    std::ofstream(utf8, std::ios::binary | std::ios::trunc) << source;
    auto r =
        qvrtest::runChild("iconv", {"-f", "UTF-8", "-t", "UTF-16LE", "-o", target.string(), utf8.string()});
    ASSERT_TRUE(r.ok()) << r.describe();
}

// Removes a store file.
inline void remove(const std::string& relative)
{
    std::filesystem::remove(stringsFolder() / relative);
}

} // namespace storefiles
