// UTF-8 text decoded as it arrives in pieces: a character split between two pieces is decoded
// whole once its last byte has come; bytes that are no UTF-8 become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace scanframe {

class Utf8Stream {
public:
    // The text of the bytes so far, keeping an unfinished character for the next piece.
    std::wstring decode(std::string_view bytes);
    // Forgets an unfinished character.
    void reset() { pending_.clear(); }

private:
    std::string pending_;
};

} // namespace scanframe
