// Fuzzes the page writer's intake: the input is the job's stream, written in chunks whose sizes
// come from its first bytes.
#include "PageWriter.h"

#include "qvrtest/fuzzhome.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qvrtest::fuzzHome("portwarden_stream_fuzz", {"TMPDIR"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t chunk = 1 + (static_cast<std::size_t>(data[0]) << 8 | data[1]);
    PageWriter writer;
    if (FAILED(writer.Open()))
        __builtin_trap();
    for (std::size_t at = 2; at < size; at += chunk)
        writer.Write(data + at, std::min(chunk, size - at));
    writer.Finish();
    const std::wstring path = writer.PagePath();
    if (!writer.Block().empty() && writer.Block().size() > 4764)
        __builtin_trap();
    writer.Close();
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(path), ec);
    return 0;
}
