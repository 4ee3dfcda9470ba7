// The live-update hand-over as a table: the model without the maker's name, the last and default
// printers as their ports or TCP/IP addresses, the recovery mode of the device identification, and
// the start of Tolvex (the launch probe) under the maker's programs.
#include "statusmon/CLiveUpdate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "launchprobe/control.h"
#include "plat/path.h"
#include "plat/process.h"
#include "plat/registry.h"
#include "qvrtest/cupslab.h"
#include "qvrtest/home.h"

namespace {

// A value of the hand-over's key (or of a subkey of it); empty when there is none.
std::wstring value(const std::wstring& subKey, const wchar_t* name)
{
    plat::RegKey key;
    const std::wstring path = std::wstring(CLiveUpdate::kKey) + (subKey.empty() ? L"" : L"\\" + subKey);
    if (key.open(HKEY_CURRENT_USER, path) != ERROR_SUCCESS)
        return {};
    return key.getString(name).value_or(L"");
}

} // namespace

// Models, ports and the default printer.
TEST(LiveUpdate, RegistryValues)
{
    qvrtest::CupsLab cups;
    ASSERT_TRUE(cups.started()) << cups.log();
    ASSERT_TRUE(cups.add("tcp5", "socket://10.0.0.5:9100"));
    ASSERT_TRUE(cups.add("other", "socket://10.0.0.6:9100"));
    // The scheduler's default queue.
    plat::Process admin;
    ASSERT_TRUE(admin.start("lpadmin", {"-h", cups.server(), "-d", "tcp5"}));
    ASSERT_EQ(admin.wait(20000), plat::Process::WaitResult::Exited);
    ASSERT_EQ(admin.exitCode(), 0);

    CLiveUpdate update;
    EXPECT_EQ(update.GetDefaultPrinterPortName(), L"IP_10.0.0.5");
    const struct {
        const wchar_t* model;
        const wchar_t* port;
        const wchar_t* last;
        const wchar_t* stored;
    } cases[] = {{L"Veltor Model 100", L"USB001", L"USB001", L"Model 100"},
                 {L"VELTOR veltor X", L"IP_10.0.0.5", L"10.0.0.5", L"X"},
                 {L"Calder QL-100", L"USB002", L"USB002", L"Calder QL-100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored);
        update.SetLiveUpdateRegValue(c.model, c.port);
        EXPECT_EQ(value({}, L"LastPrinter"), c.last);
        EXPECT_EQ(value(c.last, L"ModelName"), c.stored);
        EXPECT_EQ(value({}, L"DefaultPrinter"), L"10.0.0.5") << "the default queue's address";
    }
    // The maker's name alone leaves everything as it was.
    update.SetLiveUpdateRegValue(L"Veltor ", L"USB003");
    EXPECT_EQ(value({}, L"LastPrinter"), L"USB002");
}

// "RECOVERY" (case kept) adds "/RecoveryMode"; the program is started, not waited for.
TEST(LiveUpdate, RecoveryModeAndTheStart)
{
    const std::filesystem::path programs = qvrtest::currentHome().tmp() / "programs";
    ::setenv("QVR_PROGRAM_FILES_DIR", programs.c_str(), 1);
    launchprobetest::LaunchLog::install(programs / "VeltorPrinterLiveUpdateInstaller" / "Tolvex.exe");
    launchprobetest::LaunchLog log;
    CLiveUpdate update;
    EXPECT_EQ(update.IsRecoveryMode(L"MFG:Veltor;STATUS:recovery;"), 0);
    update.ExecLiveUpdate();
    EXPECT_EQ(update.IsRecoveryMode(L"MFG:Veltor;STATUS:RECOVERY;"), 1);
    update.ExecLiveUpdate();
    EXPECT_EQ(update.CommandLine(),
              L"\"" + plat::toWide(programs / "VeltorPrinterLiveUpdateInstaller" / "Tolvex.exe") +
                  L"\" /RecoveryMode");
    // The two programs run side by side: their log lines may come in either order.
    auto starts = log.waitFor(2);
    ASSERT_EQ(starts.size(), 2u);
    std::sort(starts.begin(), starts.end(),
              [](const auto& a, const auto& b) { return a.args.size() < b.args.size(); });
    EXPECT_TRUE(starts[0].args.empty());
    EXPECT_EQ(starts[1].args, std::vector<std::string>{"/RecoveryMode"});
    EXPECT_EQ(IsRunningUnderWow64(), 0);
    ::unsetenv("QVR_PROGRAM_FILES_DIR");
}
