// Hex dumps for the traces.
#include "core/hexDump.h"

#include "core/VFStringRoutines.h"

#include <string>

namespace VeltorFramework {
namespace {

thread_local SSecretScope* innermost = nullptr;

} // namespace

SSecretScope::SSecretScope(const void* data, std::size_t length)
    : begin_(static_cast<const std::uint8_t*>(data)), end_(begin_ + length), outer_(innermost)
{
    innermost = this;
}

SSecretScope::~SSecretScope()
{
    innermost = outer_;
}

bool SSecretScope::covers(const void* p)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (const SSecretScope* s = innermost; s; s = s->outer_)
        if (b >= s->begin_ && b < s->end_)
            return true;
    return false;
}

SWString hexDump(const void* data, std::uint32_t length, std::uint32_t maxShown)
{
    std::wstring text;
    wchar_t piece[32];
    VFStringRoutines::Sprintf(piece, 32, L"%u bytes:", length);
    text = piece;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t shown = length < maxShown ? length : maxShown;
    if (!bytes)
        shown = 0;
    text.reserve(text.size() + shown * 3 + 3);
    for (std::uint32_t i = 0; i < shown; ++i) {
        if (SSecretScope::covers(bytes + i)) {
            text += L" **";
            continue;
        }
        VFStringRoutines::Sprintf(piece, 32, L" %02x", bytes[i]);
        text += piece;
    }
    if (shown < length)
        text += L"...";
    SWString out;
    out.assign(text.c_str(), text.size());
    return out;
}

} // namespace VeltorFramework
