// Every program of the user started without a runtime folder of the user's own (the variable names
// a link) says why on its error output and ends with 1, not as though it had run.
#include "qvrtest/child.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

TEST(StartCheckPrograms, WithoutAPrivateRuntimeFolderEachSaysWhyAndFails)
{
    const fs::path root = qvrtest::currentHome().root();
    const fs::path link = root / "runtime-link";
    fs::create_directories(root / "runtime-target");
    fs::create_directory_symlink(root / "runtime-target", link);
    const struct {
        const char* program;
        const char* name;
    } programs[] = {
        {QVR_PROGRAM_ALERT, "Calder.Alert"},      {QVR_PROGRAM_BRISEL, "Brisel"},
        {QVR_PROGRAM_TAVS2PC, "Calder.TavS2PC"},  {QVR_PROGRAM_FAXBEACON, "FaxBeacon"},
        {QVR_PROGRAM_MAIN, "Calder.Application"}, {QVR_PROGRAM_SUPPLIES, "Calder.OrderSupplies"},
        {QVR_PROGRAM_WIZARD, "LumoWizard"},
    };
    for (const auto& p : programs) {
        const qvrtest::ChildResult r = qvrtest::runChild(
            p.program, {}, {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", link.string()}}, 30000);
        EXPECT_EQ(r.exitCode, 1) << p.name << ": " << r.describe();
        EXPECT_NE(r.err.find(std::string(p.name) + " cannot start: the runtime folder " + link.string()),
                  std::string::npos)
            << p.name << ": " << r.describe();
    }
}
