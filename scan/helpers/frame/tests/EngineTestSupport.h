// Test support for the image-engine front ends: objects made from a loaded library, a copy of a
// library in a folder of its own beside an engine (the stand-in or a shell script), and a clock
// that runs through long waits in a few milliseconds.
#pragma once

#include "plat/clock.h"
#include "plat/com.h"
#include "plat/library.h"
#include "qvrtest/home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace scanframe::test {

// An object of class clsid from the library's own class object.
template <class I> ComPtr<I> createFrom(const plat::SharedLibrary& lib, REFCLSID clsid)
{
    using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(
        lib.function<GetClassObjectFn>("DllGetClassObject")(clsid, IClassFactory::iid, factory.putVoid()),
        S_OK);
    ComPtr<I> object;
    if (factory) {
        EXPECT_EQ(factory->CreateInstance(nullptr, I::iid, object.putVoid()), S_OK);
    }
    return object;
}

// A copy of a built library under `name` in a folder of its own, with Pictor beside it: the
// stand-in built beside the library, or the given shell script; and a settings file when given.
struct LibraryCopy {
    std::filesystem::path dir;
    plat::SharedLibrary lib;

    LibraryCopy(const std::filesystem::path& built, const std::string& name,
                const std::string& engineScript = {}, const std::string& ini = {})
    {
        namespace fs = std::filesystem;
        static int n = 0;
        dir = qvrtest::currentHome().root() / ("copy" + std::to_string(++n));
        fs::create_directories(dir);
        fs::copy_file(built, dir / name);
        if (engineScript.empty())
            fs::copy_file(built.parent_path() / "Pictor", dir / "Pictor");
        else {
            std::ofstream(dir / "Pictor") << "#!/bin/sh\n" << engineScript;
            fs::permissions(dir / "Pictor", fs::perms::owner_all);
        }
        if (!ini.empty())
            std::ofstream(fs::path(dir / name).replace_extension(".ini")) << ini;
        EXPECT_TRUE(lib.load(dir / name)) << lib.error();
    }
};

// An engine script that starts reading late, so a long first text fills the pipe part way: it
// answers each line with "got <its length in bytes>" and "S:OK", and to "end" with half a report
// before it ends. The engines started after that one answer every line with "S:OK".
inline const char* const kLateReadingEngine =
    "if [ -e \"$TMPDIR/ended\" ]; then\n"
    "  while read -r line && [ \"$line\" != exit ]; do echo 'S:OK'; done; exit 0\n"
    "fi\n"
    "sleep 0.3\n"
    "while IFS= read -r line && [ \"$line\" != exit ]; do\n"
    "  [ \"$line\" = end ] && { touch \"$TMPDIR/ended\"; printf 'S:O'; exit 0; }\n"
    "  echo \"got $(printf '%s' \"$line\" | wc -c)\"; echo 'S:OK'\n"
    "done\n";

// A clock on which each sleep moves a second on after a few real milliseconds.
class FastClock final : public plat::Clock {
public:
    std::uint64_t nowMs() override { return now_.load(); }
    std::int64_t wallMs() override { return 1'700'000'000'000 + static_cast<std::int64_t>(now_.load()); }
    void sleepMs(std::uint64_t) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        now_ += 1000;
    }

private:
    std::atomic<std::uint64_t> now_{1'000'000};
};

// Puts a FastClock in force for the scope's life.
class ScopedFastClock {
public:
    ScopedFastClock() : previous_(plat::setClock(std::make_shared<FastClock>())) {}
    ~ScopedFastClock() { plat::setClock(previous_); }

private:
    std::shared_ptr<plat::Clock> previous_;
};

} // namespace scanframe::test
