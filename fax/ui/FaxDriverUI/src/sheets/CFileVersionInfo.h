// The version record our build puts into a module: its file version stamp (plat/fileversion.h) and
// its version strings, each "QVR-VERSION-STRING <block>\<name>=<value>" ended by a zero byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace faxdrv {

class CFileVersionInfo {
public:
    CFileVersionInfo() = default;
    // Reads the record of the file; false when it has no version stamp.
    bool Load(const std::filesystem::path& path);
    std::uint16_t GetProductMajor() const { return static_cast<std::uint16_t>(productVersion_ >> 48); }
    std::uint16_t GetProductMinor() const { return static_cast<std::uint16_t>(productVersion_ >> 32); }
    std::uint16_t GetProductBuild() const { return static_cast<std::uint16_t>(productVersion_ >> 16); }
    std::uint64_t FileVersion() const { return fileVersion_; }
    // A version string of the block "040904B0", else "04090000", else "040904E4" (code page 1252);
    // false, out untouched, when none holds it.
    bool QueryString(const std::wstring& name, std::wstring& out) const;

private:
    std::uint64_t fileVersion_ = ~std::uint64_t{0};
    std::uint64_t productVersion_ = ~std::uint64_t{0};
    std::map<std::string, std::string> strings_; // by "<block>\<name>"
};

// The module's build date as a short date of the user's locale; empty when the date cannot be read.
std::wstring GetBuildDateText();
// The same for a date text of the compiler's form ("Oct  5 2012").
std::wstring BuildDateText(const char* compilerDate);

} // namespace faxdrv
