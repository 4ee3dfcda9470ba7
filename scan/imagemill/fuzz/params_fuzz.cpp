// Feeds any value to the parameter conversions: the first byte picks the type (and a reference),
// the rest is the number's bytes or the text.
#include "ParamValues.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const VARTYPE kTypes[] = {VT_EMPTY, VT_NULL, VT_I1, VT_I2,   VT_I4,   VT_UI1, VT_UI2,
                                     VT_UI4,   VT_R4,   VT_R8, VT_BOOL, VT_BSTR, VT_DATE};
    const VARTYPE vt = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    const bool byRef = data[0] & 0x80;
    std::uint8_t raw[8] = {};
    std::memcpy(raw, data + 1, size - 1 < 8 ? size - 1 : 8);
    double real;
    std::memcpy(&real, raw, sizeof real);
    float small;
    std::memcpy(&small, raw, sizeof small);
    std::int32_t number;
    std::memcpy(&number, raw, sizeof number);
    BSTR text(std::wstring(data + 1, data + size));

    VARIANT v;
    if (byRef) {
        void* target = vt == VT_R8     ? static_cast<void*>(&real)
                       : vt == VT_R4   ? static_cast<void*>(&small)
                       : vt == VT_BSTR ? static_cast<void*>(&text)
                                       : static_cast<void*>(raw);
        v = VARIANT::byRef(vt, (data[0] & 0x40) ? nullptr : target);
    } else {
        v.vt = vt;
        v.lVal = vt == VT_I1   ? static_cast<signed char>(number)
                 : vt == VT_I2 ? static_cast<std::int16_t>(number)
                               : number;
        v.ulVal = static_cast<ULONG>(number);
        v.dblVal = vt == VT_R4 ? small : real;
        v.boolVal = static_cast<VARIANT_BOOL>(number);
        v.bstrVal = text;
    }
    std::wstring out;
    double d;
    bool b;
    (void)imagemill::ParamToText(out, v);
    (void)imagemill::ParamToDouble(d, v);
    (void)imagemill::ParamTextToDouble(d, v);
    (void)imagemill::ParamToBool(b, v);
    (void)imagemill::ParamToIntOr(v, 0);
    (void)imagemill::ParamToDoubleOr(v, 0);
    return 0;
}
