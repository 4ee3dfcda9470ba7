// The reader of alerttimerinfo.xml: any bytes give an entry or none for both nodes and both task
// elements, and never a value that does not fit.
#include "AlertTimerFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// One input as the bytes of alerttimerinfo.xml.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const char* node : {"DeviceAlert", "EmailAlert"})
        for (const char* element : {AlertTimerFile::kCustomTask, AlertTimerFile::kMergeTask})
            AlertTimerFile::Parse(bytes, node, element);
    return 0;
}
