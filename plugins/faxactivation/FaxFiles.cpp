#include "FaxFiles.h"

#include <plat/replacefile.h>
#include <plat/text.h>
#include <plat/xml.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace FaxFiles {

// Folders, then the serialised document through a replacement file.
bool WriteDocument(const std::wstring& path, const xmlDoc* doc)
{
    if (doc == nullptr || xmlDocGetRootElement(doc) == nullptr)
        return false;
    const fs::path file(plat::toUtf8(path));
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const char* encoding = doc->encoding != nullptr ? reinterpret_cast<const char*>(doc->encoding) : "UTF-8";
    std::string bytes = plat::xml::serializeDoc(doc, encoding);
    // A document written without a declaration is stored without one.
    if (doc->encoding == nullptr && bytes.rfind("<?xml", 0) == 0) {
        const std::size_t end = bytes.find("?>");
        bytes.erase(0, end == std::string::npos ? 0 : bytes.find_first_not_of("\r\n", end + 2));
    }
    return !bytes.empty() && plat::replaceFile(file, bytes);
}

// Folders and an empty file, leaving a file already there as it is.
bool CreateEmpty(const std::wstring& path)
{
    const fs::path file(plat::toUtf8(path));
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (fs::exists(file, ec))
        return true;
    return plat::replaceFile(file, "");
}

} // namespace FaxFiles
