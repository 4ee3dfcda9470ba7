// The program of the redirect page's browser test: a user guide in a folder whose name holds a
// quote, markup and an accent, registered for a model; the help guide asked for the paper-jam page
// writes the redirect page (the opener on PATH is the test's recorder), whose address goes into the
// bridge's test file as the view "redirect". Runs until stdin closes.
#include "CGuidepost2.h"

#include "common/FileUtil.h"
#include "plat/com_aggregate.h"
#include "plat/registry.h"
#include "plat/replacefile.h"
#include "plat/text.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

// Sets the guide up, launches the help and reports the redirect page; 0 once stdin closes.
int main()
{
    const char* testFile = std::getenv("QVR_BRIDGE_TEST_FILE");
    const char* fixtures = std::getenv("QVR_GUIDE_FIXTURES");
    if (testFile == nullptr || fixtures == nullptr)
        return 2;
    const fs::path guide = fs::path(testFile).parent_path() / "user \"guide\" <\xC3\xA9>";
    fs::copy(fs::path(fixtures) / "guide", guide, fs::copy_options::recursive);
    plat::RegKey key;
    if (key.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Calder\\QVR T100\\Installed") != 0)
        return 3;
    key.setString(L"UserGuideDir", plat::fromUtf8(guide.string()));
    key.setString(L"UserGuideFile", L"index.html");
    const fs::path data = plat::toUtf8(FileUtil::GetAllUsersFolder());
    fs::create_directories(data / "UIScripts" / "Help");
    std::ofstream(data / "UIScripts" / "Help" / "Help.xml")
        << "<StatusMonitorInfo><HTML><PaperJam><Page>trouble/jam.html#tray1</Page></PaperJam></HTML>"
           "</StatusMonitorInfo>";

    ComPtr<IGuidepost2_CALDER> help;
    plat::com::createAggregatable<CGuidepost2>(nullptr, IID_IGuidepost2_CALDER, help.putVoid());
    if (!help || help->LaunchHelp(0, BSTR(L"QVR T100"), BSTR(L"PaperJam"), 2) != S_OK)
        return 4;
    const std::string redirect = "file://" + (data / "Help" / "redirect.html").string();
    if (!plat::replaceFile(testFile,
                           "{\"base\": \"file:///\", \"views\": {\"redirect\": \"" + redirect + "\"}}", 0600))
        return 5;
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
