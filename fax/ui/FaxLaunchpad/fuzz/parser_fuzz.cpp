// The launcher's command line from arbitrary text, whole and as arguments.
#include "CCommandLineInfoParser.h"

#include <plat/text.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    const std::wstring line = plat::fromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto tokens = CCommandLineInfoParser::Tokenize(line);
    std::size_t chars = 0;
    for (const std::wstring& t : tokens) {
        if (t.empty() || t.front() == L' ')
            __builtin_trap();
        chars += t.size();
    }
    if (chars > line.size())
        __builtin_trap();
    CCommandLineInfoParser whole;
    whole.Parse(line);
    CCommandLineInfoParser split;
    split.ParseArguments(tokens);
    if (whole.CallerWindowName() != split.CallerWindowName() || whole.PrinterName() != split.PrinterName() ||
        whole.AppIt() < 0 || whole.AppIt() > 2 || whole.AppIpcm() < 0 || whole.AppIpcm() > 4)
        __builtin_trap();
    return 0;
}
