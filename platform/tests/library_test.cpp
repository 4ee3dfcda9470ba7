// Shared libraries: loading by name and path, typed lookup, the loader's error text, unloading, and
// where the suite finds its outside libraries.
#include "plat/library.h"

#include "plat/folders.h"
#include "plat/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

using StrlenFunction = std::size_t (*)(const char*);

TEST(SharedLibrary, LoadsByNameThroughTheSearchAndFindsTypedFunctions)
{
    plat::SharedLibrary lib("libc.so.6");
    ASSERT_TRUE(lib.loaded()) << lib.error();
    auto length = lib.function<StrlenFunction>("strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("abcd"), 4u);
    EXPECT_TRUE(lib.error().empty());
}

TEST(SharedLibrary, MissingLibraryAndSymbolGiveTheLoadersText)
{
    plat::SharedLibrary missing("libqvr-no-such-library.so");
    EXPECT_FALSE(missing.loaded());
    EXPECT_NE(missing.error().find("libqvr-no-such-library.so"), std::string::npos) << missing.error();
    EXPECT_NE(missing.error().find("cannot open shared object file"), std::string::npos) << missing.error();
    EXPECT_EQ(missing.symbol("strlen"), nullptr);
    EXPECT_FALSE(missing.error().empty());

    plat::SharedLibrary lib(QVR_COMTESTLIB);
    ASSERT_TRUE(lib.loaded()) << lib.error();
    EXPECT_EQ(lib.symbol("NoSuchEntryPoint"), nullptr);
    EXPECT_NE(lib.error().find("undefined symbol: NoSuchEntryPoint"), std::string::npos) << lib.error();
    EXPECT_NE(lib.symbol("DllGetClassObject"), nullptr);
    EXPECT_TRUE(lib.error().empty());
}

TEST(SharedLibrary, UnloadsOnDestructionAndMovesOwnership)
{
    if (void* already = ::dlopen(QVR_COMTESTLIB, RTLD_NOW | RTLD_NOLOAD)) {
        ::dlclose(already);
        GTEST_SKIP() << "the test library is held by another test of this process";
    }
    {
        plat::SharedLibrary first(QVR_COMTESTLIB);
        ASSERT_TRUE(first.loaded()) << first.error();
        plat::SharedLibrary second(std::move(first));
        EXPECT_FALSE(first.loaded());
        EXPECT_TRUE(first.name().empty());
        EXPECT_TRUE(second.loaded());
        EXPECT_EQ(second.name(), QVR_COMTESTLIB);
        plat::SharedLibrary third;
        third = std::move(second);
        EXPECT_NE(third.symbol("DllGetClassObject"), nullptr);
    }
    EXPECT_EQ(::dlopen(QVR_COMTESTLIB, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(SharedLibrary, EmptyNameIsRefused)
{
    plat::SharedLibrary lib;
    EXPECT_FALSE(lib.load(""));
    EXPECT_FALSE(lib.error().empty());
}

} // namespace

TEST(LocateLibrary, AnAbsolutePathOrANameInsideTheProgramFolderOrTheLibFolderBesideIt)
{
    namespace fs = std::filesystem;
    const fs::path root = plat::tempDir() / "suite";
    const fs::path bin = root / "bin";
    const fs::path lib = root / "lib";
    for (const fs::path& f : {bin / "libinbin.so", lib / "libinlib.so", bin / "libboth.so",
                              lib / "libboth.so", bin / "plugins" / "libplug.so", root / "libabove.so"}) {
        fs::create_directories(f.parent_path());
        std::ofstream(f) << "x";
    }
    const struct {
        std::wstring name;
        fs::path expected;
    } cases[] = {
        {L"libinbin.so", bin / "libinbin.so"},
        {L"libinlib.so", lib / "libinlib.so"}, // the library folder beside the program's
        {L"libboth.so", bin / "libboth.so"},   // the program folder first
        {L"plugins\\libplug.so", bin / "plugins" / "libplug.so"},
        {L"plugins/../libinbin.so", bin / "libinbin.so"},
        {L"./libinbin.so", bin / "libinbin.so"},
        {L"/usr/lib/qvr/libx.so", "/usr/lib/qvr/libx.so"}, // absolute: as written
        {L"../libabove.so", {}},                           // outside the program folder
        {L"../lib/libinlib.so", {}},
        {L"plugins/../../libabove.so", {}},
        {L"libm.so.6", {}}, // found by the loader's search only
        {L"libmissing.so", {}},
        {L".", {}},
        {L"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::locateLibrary(c.name, bin), c.expected) << plat::toUtf8(c.name);
    EXPECT_EQ(plat::locateLibrary(L"libinbin.so", bin.string() + "/"), bin / "libinbin.so");
    EXPECT_EQ(plat::locateLibrary(L"libinbin.so", fs::path()), fs::path());
}
