// The reader of tavinfo.xml: any bytes are read or refused, and what is read is saved and reads
// back to the same map and mask.
#include "TavInfoFile.h"

#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

// A folder of this process for the saved file.
const std::filesystem::path& folder()
{
    return qvrtest::fuzzFolder("tavinfo-fuzz");
}

} // namespace

// One input as the bytes of tavinfo.xml.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TavInfoFile::StatusMap map;
    std::uint8_t mask = 0;
    if (!TavInfoFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), map, mask))
        return 0;
    TavInfoFile file(folder());
    if (!file.Save(map, mask))
        return 0; // a key or number that XML cannot hold (a control character)
    std::ifstream in(file.path(), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TavInfoFile::StatusMap again;
    std::uint8_t againMask = 0;
    if (!TavInfoFile::Parse(saved, again, againMask) || again != map || againMask != mask)
        std::abort();
    return 0;
}
