// Feeds arbitrary texts to the pcfaxconfig.xml reader; what it reads writes a file text that reads
// back to the same settings.
#include "RaDorConfig.h"

#include <plat/text.h>
#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The defaults' documents folder goes into a home of the fuzzer's own.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string folder = qvrtest::fuzzFolder("rador_config_fuzz").string();
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        ::setenv(variable, folder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    RaDorConfig config(nullptr);
    if (!config.ReadFileText(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    const std::wstring text = config.BuildFileText();
    RaDorConfig again(nullptr);
    if (!again.ReadFileText(plat::toUtf8(text)) || again.BuildFileText() != text)
        std::abort();
    return 0;
}
