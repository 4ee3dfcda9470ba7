// What the companion's tests share: files read and written whole, the maker's PPD of the queues,
// the task number splTask.xml holds, the records of the spooler task, and a device answering the
// registration page.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/TavRecordWriter.h"
#include "devsim/description.h"
#include "devsim/device.h"
#include "plat/guid.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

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

// A device on a loopback address of its own answering the registration page with the body, or
// never ("silent").
class NetDevice {
public:
    explicit NetDevice(const std::string& body)
    {
        std::string quoted;
        for (char c : body)
            quoted += c == '"' ? std::string("&quot;") : c == '<' ? std::string("&lt;") : std::string(1, c);
        const std::string page =
            body == "silent" ? "<path name=\"/QVR/ScanFaxToPC.cgi\" serve=\"silent\"/>"
                             : "<path name=\"/QVR/ScanFaxToPC.cgi\" type=\"text/xml\"><answer status=\"200\" "
                               "body=\"" +
                                   quoted + "\"/></path>";
        devsim::Options o = devsim::Options::at(address_.ip());
        o.rawPort = 0;
        o.faxPort = 0;
        dev_ = std::make_unique<devsim::Device>(
            devsim::parseDescription("<device model=\"QVR T100\"><http>" + page + "</http></device>", "."),
            o);
        dev_->start();
    }
    std::string ip() const { return address_.ip(); }
    // The registration requests it was sent.
    std::size_t posts() const { return dev_->records().httpTo("/QVR/ScanFaxToPC.cgi").size(); }
    std::string lastBody() const { return dev_->records().httpTo("/QVR/ScanFaxToPC.cgi").back().body; }

private:
    qvrtest::LoopbackAddress address_;
    std::unique_ptr<devsim::Device> dev_;
};

} // namespace tandrytest
