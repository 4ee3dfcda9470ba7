// Feeds any page message text to the path and final-name rules of the engines' "ScanPage",
// "ProcPage" and "SavePage" handlers (no file is touched): the first byte picks the save format
// and the count of earlier results.
#include "CEngAbs.h"
#include "CEngSave.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::wstring message(data + 1, data + size);
    const std::wstring path = imagemill::CEngAbs::PageFilePath(message);
    if (path.find(L'\\') != std::wstring::npos)
        std::abort();
    const LONG format = data[0] % 11;
    const std::wstring target = imagemill::CEngSave::TargetName(L"/out", L"Scan", data[0] >> 4, path, format);
    if (!imagemill::CEngSave::SameFile(target, target))
        std::abort();
    (void)imagemill::CEngSave::SameFile(path, target);
    return 0;
}
