// Test helpers of the alert program: the offscreen application, a clock whose waits pass at once,
// the shipped status words where the decoder reads them, and a devsim network device with its
// status document and identity.
#pragma once

#include "alertcore/StatusInfoDecoder.h"

#include "devsim/device.h"
#include "plat/clock.h"
#include "plat/text.h"
#include "qvrtest/home.h"

#include <QApplication>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

namespace alertapptest {

// One offscreen application for the process, kept to its end.
inline void useOffscreenApplication()
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>("alertapp_tests"), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (QApplication::instance() == nullptr)
        new QApplication(argc, argv);
}

// Waits of the program pass at once.
class QuickClock final : public plat::Clock {
public:
    std::uint64_t nowMs() override { return now_ += 1; }
    std::int64_t wallMs() override { return 1'700'000'000'000; }
    void sleepMs(std::uint64_t ms) override { now_ += ms; }

private:
    std::atomic<std::uint64_t> now_{1000};
};

// The page set's file in the page folder (the status words, the window template).
inline void installPage(const char* name)
{
    unsigned char none[8] = {};
    const std::filesystem::path words = plat::toUtf8(Alert::StatusInfoDecoder(none).FilePath());
    std::filesystem::create_directories(words.parent_path());
    std::filesystem::copy_file(std::filesystem::path(QVR_ALERT_PAGES) / name, words.parent_path() / name,
                               std::filesystem::copy_options::overwrite_existing);
}

// A network device at the address answering the status bytes, its identity and `values` (further
// "<value .../>" elements), serving devsim's status document.
inline std::unique_ptr<devsim::Device> networkDevice(const std::string& ip, const std::string& status,
                                                     const std::string& values = {},
                                                     devsim::Device::HttpHook hook = nullptr)
{
    const std::filesystem::path dir = qvrtest::currentHome().tmp() / "device";
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(QVR_DEVSIM_SM_XML, dir / "sm.xml", std::filesystem::copy_options::overwrite_existing);
    devsim::Options o = devsim::Options::at(ip);
    o.snmpResponder = true;
    auto device = std::make_unique<devsim::Device>(
        devsim::parseDescription(
            "<device model=\"QVR T100\"><http><path name=\"/Glintpad/sm.xml\"><answer status=\"200\" "
            "file=\"sm.xml\"/></path></http><snmp community=\"public\"><status>" +
                status +
                "</status><value oid=\"1.3.6.1.4.1.236.11.5.1.1.1.26.0\" type=\"string\" "
                "value=\"MFG:Calder;MDL:QVR T100;\"/>" +
                values + "</snmp></device>",
            dir),
        o);
    if (hook)
        device->setHttpHook(std::move(hook));
    device->start();
    return device;
}

// The devsim value answering the device's description.
inline const std::string kDescription =
    "<value oid=\"1.3.6.1.2.1.25.3.2.1.3.1\" type=\"string\" value=\"Calder QVR T100\"/>";
// The devsim value answering an empty job table.
inline const std::string kNoJobs = "<value oid=\"1.3.6.1.4.1.236.11.5.1.12.14.1.0\" type=\"string\" value=\"\"/>";

} // namespace alertapptest
