// Hex dumps of traffic for the log.
#include "HexDump.h"

#include <cstdio>

// The count, then each byte until the text holds 252 characters, where "..." ends it at 255.
std::string HexDump(const void* data, unsigned long size)
{
    char head[32];
    std::snprintf(head, sizeof head, "%lu bytes:", data ? size : 0ul);
    std::string text = head;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (unsigned long i = 0; bytes && i < size; ++i) {
        if (text.size() >= 252) {
            text.resize(252);
            text += "...";
            break;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", bytes[i]);
        text += hex;
    }
    return text;
}
