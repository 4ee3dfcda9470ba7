// Any command line: the parser fills or empties the globals and never fails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "brisel/CommandParams.h"
#include "plat/text.h"

// One input as the process's command line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring line = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    SetProcessCommandLine(line);
    ClearCommandParams();
    ParseCommandParams(line);
    return 0;
}
