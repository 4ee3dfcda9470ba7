// The libxml2 peer of the profile benchmarks: parsing and serialising a profile template a number
// of times, the least any build of a profile document must do.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstddef>
#include <string>

namespace qvrbench {

// Parses and serialises the text the given number of times; returns the bytes written.
inline std::size_t parseAndSerialise(const std::string& text, int times)
{
    std::size_t bytes = 0;
    for (int i = 0; i < times; ++i) {
        xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "profile.xml", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOBLANKS);
        xmlChar* out = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc, &out, &size);
        bytes += static_cast<std::size_t>(size);
        xmlFree(out);
        xmlFreeDoc(doc);
    }
    return bytes;
}

} // namespace qvrbench
