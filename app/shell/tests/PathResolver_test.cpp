#include "commands/PathResolver.h"

#include "UIManager.h"
#include "commands/MacroParams.h"
#include "common/Registry.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// A folder of INI fixtures under the test's home, the program folder pointing at "prog".
struct Fixture {
    fs::path root = qvrtest::currentHome().root() / "ini";
    std::wstring program;
    Fixture()
    {
        fs::create_directories(root / "prog");
        UIManager::Instance()->SetProgramFolder(root / "prog");
        program = plat::fromUtf8((root / "prog").string());
        write("app.ini", "; comment\nx=before\n[Paths]\nHome = /opt/app \nEmpty=\nQuoted=\"a b\"\n"
                         "home=lower\n[paths]\nOther=1\n[Paths]\nHome=second\n");
        write("empty.ini", "");
        write("nosection.ini", "Home=/x\n");
    }
    ~Fixture() { UIManager::Instance()->SetProgramFolder({}); }
    void write(const char* name, const std::string& text) { std::ofstream(root / name) << text; }
    std::wstring file(const char* name) const { return plat::fromUtf8((root / name).string()); }
};

// Resolves one path entry.
std::pair<bool, std::wstring> resolve(const std::wstring& name, const std::wstring& value)
{
    MacroParams macros;
    std::wstring out = L"unset";
    bool ok = PathResolver::Instance()->Resolve(name, value, &macros, &out);
    return {ok, out};
}

} // namespace

TEST(PathResolver, PathEntries)
{
    Fixture f;
    std::wstring app = f.file("app.ini");
    plat::RegKey key;
    ASSERT_EQ(key.create(HKEY_CURRENT_USER, L"Software\\QvrPathTest"), ERROR_SUCCESS);
    key.setString(L"Exe", L"C:\\Tools\\run.exe");
    key.setString(L"Unix", L"/opt/tools/run");
    key.setString(L"Bare", L"run");
    std::wstring ini = L"<filepath>" + app + L"</filepath><section>Paths</section>";
    struct Case {
        const wchar_t* name;
        std::wstring value;
        bool ok;
        std::wstring out;
    } cases[] = {
        {L"path", L"/a/^[PORT]^", true, L"/a/^[PORT]^"},
        {L"Relative", L"1", true, f.program},
        {L"relative", L"0", true, L"unset"},
        {L"commandline", L"x", false, L"unset"},
        {L"CompositePath", L"<relative>1</relative><path>Help</path>", true, f.program + L"\\Help"},
        {L"CompositePath", L"<path>/a/</path><path>b</path>", true, L"/a/b"},
        {L"CompositePath", L"<!-- c --><x>1</x>text", true, L""},
        {L"CompositePath", L"<unclosed>", true, L""},
        {L"IniPath", ini + L"<key>Home</key>", true, L"/opt/app"},
        {L"IniPath", ini + L"<key>Absent</key>", true, L""},
        {L"IniPath", ini + L"<key>Home</key><relativepath>1</relativepath>", true,
         plat::fromUtf8(f.root.string()) + L"/" + L"/opt/app"},
        {L"IniPath", L"<filepath>" + f.file("missing.ini") + L"</filepath><key>Home</key>", false, L""},
        {L"IniPath", L"<filepath>" + f.file("empty.ini") + L"</filepath>", false, L""},
        {L"IniPath", L"<section>Paths</section>", false, L""},
        {L"IniPath",
         L"<filepath><CompositePath><path>" + plat::fromUtf8(f.root.string()) +
             L"</path><path>app.ini</path></CompositePath></filepath><section>Paths</section><key>Home</key>",
         true, L"/opt/app"},
        {L"RegPath", L"<key>HKCU\\Software\\QvrPathTest\\Exe</key><isfilename>1</isfilename>", true,
         L"C:\\Tools"},
        {L"RegPath", L"<key>HKCU\\Software\\QvrPathTest\\Unix</key><isfilename>1</isfilename>", true,
         L"/opt/tools"},
        {L"RegPath", L"<key>HKCU\\Software\\QvrPathTest\\Bare</key><isfilename>1</isfilename>", true, L"run"},
        {L"RegPath", L"<key>HKCU\\Software\\QvrPathTest\\Exe</key>", true, L"C:\\Tools\\run.exe"},
        {L"RegPath", L"<key>HKCU\\Software\\QvrPathTest\\None</key>", true, L""},
        {L"RegPath", L"<is32bit>1</is32bit>", false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(plat::toUtf8(std::wstring(c.name) + L" " + c.value));
        auto [ok, out] = resolve(c.name, c.value);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.out);
        }
    }
}
