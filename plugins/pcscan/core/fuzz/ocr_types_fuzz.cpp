// Feeds arbitrary OCR format-types values to the OCR support's reader, and its type list to the
// removal of the Word types.
#include "pcscan/PCScanOcrSupport.h"

#include "IConfig.h"
#include "common/ComError.h"

#include <plat/text.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace {

// A configuration answering every "pcscandata" key with the one value.
class OneValueConfig : public IConfig {
public:
    std::wstring value;
    // The value for any key.
    long GetConfigDataEx(BYTE, std::wstring, std::wstring, std::wstring& out) override
    {
        out = value;
        return 0;
    }
    // The value for any key.
    long GetConfigData(std::wstring, std::wstring, std::wstring& out) override
    {
        out = value;
        return 0;
    }
    // The value for any key.
    long GetUserConfigData(std::wstring, std::wstring, std::wstring& out) override
    {
        out = value;
        return 0;
    }
    // Nothing is stored.
    long SetConfigDataEx(BYTE, std::wstring, std::wstring, std::wstring&) override { return 1; }
    // Nothing is stored.
    long SetConfigData(std::wstring, std::wstring, std::wstring&) override { return 1; }
    // Nothing is stored.
    long SetUserConfigData(std::wstring, std::wstring, std::wstring&) override { return 1; }
    // No requirements.
    HRESULT GetRequirement(const wchar_t*, ReqrMnts**) override { return E_NOTIMPL; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static OneValueConfig config;
    config.value = plat::fromUtf8(std::string(reinterpret_cast<const char*>(data), size));
    try {
        PCScanOcrSupport* ocr = PCScanOcrSupport::Instance();
        ocr->SetConfig(&config);
        ocr->Load();
        std::map<std::wstring, std::wstring> map;
        ocr->FillFormatMap(map);
        for (const auto& entry : map)
            if (!ocr->ContainsFormat(entry.first))
                __builtin_trap();
        std::wstring types = ocr->TypeListText();
        const std::wstring before = types;
        PCScanOcrSupport::RemoveDocTypes(types);
        if (types != before && types.find(L"DOC") != std::wstring::npos)
            __builtin_trap();
    } catch (const _com_error&) {
    }
    return 0;
}
