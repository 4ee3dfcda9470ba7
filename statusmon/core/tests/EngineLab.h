// The status engine's test setting: a program folder with the help map and a language file beside
// "Brisel", the fixture status-monitor document as the received one, and a port whose status a
// test sets.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "SMFactory.h"
#include "StatusPort.h"
#include "plat/text.h"
#include "qvrtest/home.h"
#include "statusmon/ModuleFiles.h"

namespace enginelab {

// The program folder of the test, with the fixture help map in it.
class Lab {
public:
    Lab() : folder_(qvrtest::currentHome().tmp() / "program")
    {
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(std::filesystem::path(BRISEL_FIXTURES) / "Brisel.xml",
                                   folder_ / "Brisel.xml", std::filesystem::copy_options::overwrite_existing);
        SetModuleFilesForTests(plat::fromUtf8(folder_.string()), L"Brisel");
    }
    ~Lab() { SetModuleFilesForTests(L"", L""); }
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // Writes a file of the program folder (the language files "Brisel.trs", "BriselFN.trs", ...).
    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << text;
    }
    // The fixture document (or the given one) as the engine's received document.
    void received(SMFactory& engine, const std::string& text = {}) const
    {
        const std::filesystem::path file = qvrtest::currentHome().tmp() / "received.xml";
        if (text.empty())
            std::filesystem::copy_file(std::filesystem::path(BRISEL_FIXTURES) / "sm.xml", file,
                                       std::filesystem::copy_options::overwrite_existing);
        else
            std::ofstream(file, std::ios::trunc) << text;
        engine.SetReceivedXml(plat::fromUtf8(file.string()));
    }
    // Takes the status and decodes it against the received document.
    static int decode(SMFactory& engine, std::initializer_list<std::uint8_t> bytes)
    {
        StatusPort port;
        port.set(bytes);
        engine.TakePortStatus(port, false);
        return engine.LoadStatusFromXml();
    }

private:
    std::filesystem::path folder_;
};

} // namespace enginelab
