// Fuzzes the HTTP reply reader: header lines up to the first empty line, then the body in chunks
// whose sizes the input's first byte chooses, against a small body ceiling.
#include "DeviceIO/HttpReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t chunk = 1 + data[0] % 64;
    std::string_view in(reinterpret_cast<const char*>(data + 1), size - 1);
    QVR::DeviceIO::HttpReply reply(1024);
    bool refused = false;
    while (!in.empty()) {
        std::size_t end = in.find('\n');
        std::string_view line = in.substr(0, end == std::string_view::npos ? in.size() : end + 1);
        in.remove_prefix(line.size());
        if (line == "\r\n" || line == "\n")
            break;
        if (!reply.OnHeaderLine(line)) {
            refused = true;
            break;
        }
    }
    while (!refused && !in.empty()) {
        std::string_view part = in.substr(0, chunk);
        in.remove_prefix(part.size());
        refused = !reply.OnBody(part.data(), part.size());
    }
    if (reply.Body().size() > 1024 || (refused && !reply.TooLarge()))
        std::abort();
    if (reply.Status() != 0 && (reply.Status() < 0 || reply.Status() > 999))
        std::abort();
    return 0;
}
