// Helpers of the address-book page's handlers.
#pragma once

#include "plat/text.h"
#include "plat/xml.h"

#include <cwchar>
#include <string>

namespace abook {

// The answer buffer's size in wide characters.
constexpr std::size_t kAnswerChars = 2560;

// Copies the answer text into the caller's buffer, cut to fit.
inline void answer(wchar_t* result, const std::wstring& text)
{
    if (!result)
        return;
    std::size_t n = std::min(text.size(), kAnswerChars - 1);
    std::wmemcpy(result, text.data(), n);
    result[n] = 0;
}

// The attributes of the document element of event data, when the element is at `path`.
struct EventData {
    explicit EventData(const wchar_t* data, const char* path)
        : parsed(plat::xml::parseMemory(plat::toUtf8(data ? data : L"")))
    {
        node = parsed ? plat::xml::selectSingle(parsed.doc.get(), path) : nullptr;
    }
    bool ok() const { return node != nullptr; }
    // The attribute text; empty when absent.
    std::wstring get(const char* name) const
    {
        std::string v;
        if (node)
            plat::xml::attribute(node, name, v);
        return plat::fromUtf8(v);
    }
    plat::xml::ParseResult parsed;
    xmlNode* node = nullptr;
};

// The C library's decimal reading of a wide text; 0 when not a number.
inline int toInt(const std::wstring& text)
{
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

} // namespace abook
