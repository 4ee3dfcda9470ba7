// Decoding UTF-8 across pieces.
#include "frame/Utf8Stream.h"

#include "plat/text.h"

namespace scanframe {
namespace {

// The length of the sequence a lead byte opens; 0 for a byte that opens none.
std::size_t sequenceLength(unsigned char c)
{
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        return 2;
    if ((c & 0xF0) == 0xE0)
        return 3;
    if ((c & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

// Decodes what is complete and keeps the rest.
std::wstring Utf8Stream::decode(std::string_view bytes)
{
    pending_.append(bytes);
    std::size_t cut = pending_.size();
    // An unfinished sequence can only start in the last three bytes.
    for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
        unsigned char c = static_cast<unsigned char>(pending_[pending_.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        std::size_t need = sequenceLength(c);
        if (need > back)
            cut = pending_.size() - back;
        break;
    }
    std::wstring text = plat::fromUtf8(std::string_view(pending_).substr(0, cut));
    pending_.erase(0, cut);
    return text;
}

} // namespace scanframe
