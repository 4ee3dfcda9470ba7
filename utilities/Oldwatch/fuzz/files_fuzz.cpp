// The manager's files from any bytes: the first byte picks the reader (the data file, OPTS.DAT, a
// manager .trs file in the language's code page, a panel .trs file), the rest is the file.
#include "CDataManager.h"
#include "COldwatchApp.h"
#include "CStrTableList.h"
#include "Oldwatch.h"

#include "plat/registry.h"
#include "plat/text.h"
#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

std::filesystem::path g_root;

void writeFile(const std::filesystem::path& file, const std::uint8_t* data, std::size_t size)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A key of the file with blanks at an end was not trimmed.
void checkTrimmed(const oldwatch::CStrTableList& table)
{
    for (const auto& [key, value] : table.Entries())
        if (!key.empty() && (plat::trim(std::wstring_view(key)).size() != key.size() ||
                             plat::trim(std::wstring_view(value)).size() != value.size()))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = qvrtest::fuzzHome("oldwatch_files_fuzz",
                               {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS",
                                "QVR_MACHINE_CONFIG_DIR", "QVR_MACHINE_DATA_DIR"});
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    oldwatch::SetProgramFolder(g_root);
    oldwatch::SetEndProcessHook([](int) {});
    plat::RegKey model;
    model.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Veltor\\Veltor\\AB-100");
    model.setString(L"SMOptionPath", plat::fromUtf8((g_root / "base" / "SMOption.exe").string()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t which = data[0] % 4;
    ++data;
    --size;
    if (which == 0) {
        writeFile(g_root / "Oldwatch.dat", data, size);
        oldwatch::COldwatchApp app;
        app.SetExecutable(g_root / "Oldwatch");
        if (app.InitInstance({L"\"" + plat::fromUtf8(g_root.string()) + L"\\Oldwatch.exe\"", L"/langmon"}))
            std::abort(); // "langmon" always ends the start
        if (app.ClassName().size() > 254 || app.NetworkMonitors().size() > 6 ||
            app.FamilyDriverName().size() > 255)
            std::abort();
    } else if (which == 1) {
        writeFile(g_root / "base" / "OPTS.DAT", data, size);
        oldwatch::CDataManager manager;
        manager.SetProductKey(L"SOFTWARE\\Veltor\\Veltor");
        manager.SetCustomDirectory(L"SOFTWARE\\Veltor\\Veltor", L"AB-100");
        manager.Initialize();
        if (manager.Bars().size() > 5 || manager.Values().SizeOfBuffer == 0 || manager.Values().URL.empty())
            std::abort();
        for (int i = 1; i < 4; ++i)
            if (manager.NetworkPortList(i).size() != manager.NetworkPortNames().size())
                std::abort();
    } else {
        const std::filesystem::path file =
            g_root / (which == 2 ? "MgrMLang/Mgr_RU.trs" : "lang/panel_RU.trs");
        writeFile(file, data, size);
        oldwatch::SetStrTableLanguage(size % 2 ? L"RU" : L"KR");
        oldwatch::CStrTableList table;
        if (table.Initialize(plat::fromUtf8(file.string())) != 1)
            std::abort();
        checkTrimmed(table);
        std::wstring out;
        table.GetString(L"MGR_EXIT", out, 125);
        if (out.size() > 124)
            std::abort();
    }
    return 0;
}
