// What the companion's tests share: files read and written whole, the maker's PPD of the queues,
// the task number splTask.xml holds, and the records of the spooler task.
#pragma once

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "common/TavRecordWriter.h"
#include "plat/guid.h"
#include "qvrtest/home.h"

namespace tandrytest {

// A file's bytes.
inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a file whole, its folders made.
inline void writeFile(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The maker's PPD under the name "Calder AB-100 Series", another maker's beside it.
inline std::filesystem::path abPpd()
{
    const std::filesystem::path ppd = qvrtest::currentHome().tmp() / "ppd" / "ab100.ppd";
    writeFile(ppd, std::regex_replace(readFile(QVR_SPOOLER_FIXTURES "/calder.ppd"), std::regex("Calder QL-100( PCL)?"),
                                      "Calder AB-100 Series"));
    std::filesystem::copy_file(QVR_SPOOLER_FIXTURES "/generic.ppd", ppd.parent_path() / "generic.ppd",
                               std::filesystem::copy_options::overwrite_existing);
    return ppd;
}

// The taskid the file holds.
inline std::string storedId(const std::filesystem::path& file)
{
    const std::string text = readFile(file);
    const std::size_t at = text.find("taskid=\"");
    return at == std::string::npos ? "?" : text.substr(at + 8, text.find('"', at + 8) - at - 8);
}

// The spooler task's 1552-byte monitor record and 44-byte action record starting the class.
inline void spoolerTaskRecords(const CLSID& clsid, std::vector<BYTE>& monitor, std::vector<BYTE>& action)
{
    monitor.assign(1552, 0);
    action.assign(44, 0);
    TavRecordWriter m(monitor.data(), monitor.size());
    m.U32(0, 0x10000);
    m.U32(4, 0x10000);
    m.U32(12, 0x20000007);
    TavRecordWriter a(action.data(), action.size());
    a.U32(0, 0x10000);
    a.U32(4, 0x10000);
    a.Guid(12, plat::com::guid("{C4C3EE6C-EC97-4063-A41D-45DCBBC6AD13}"));
    a.Guid(28, clsid);
}

} // namespace tandrytest
