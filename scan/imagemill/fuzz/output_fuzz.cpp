// Feeds any output and error text to the engine's output reader and error mapping: the input is
// cut at its first byte 1 into output and error text; the first byte also picks the run status.
#include "EngineOutput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring text(data, data + size);
    std::size_t cut = text.find(L'\x01');
    std::wstring output = text.substr(0, cut);
    std::wstring error = cut == std::wstring::npos ? std::wstring() : text.substr(cut + 1);
    imagemill::CEngineOutput out;
    out.ProcessOutput(output, error);
    static const HRESULT kStatus[] = {S_OK, S_FALSE, E_FAIL, E_PENDING};
    HRESULT result = kStatus[size ? data[0] % 4 : 0];
    std::wstring message = error;
    out.MapScriptError(result, message);
    (void)imagemill::MakeFileListTable(out.ErrorLines());
    return 0;
}
