// The cover page's language id texts on arbitrary text.
#include "CoverPage.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::wstring text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).toStdWString();
    const auto id = ParseLangIdText(text);
    if (id && *id == 0)
        __builtin_trap();
    return 0;
}
