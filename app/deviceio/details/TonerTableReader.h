// The toner table of a status-monitor document: colour name to toner ID, in colour-name order.
#pragma once

#include "DetailResults.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace QVR::DetailInfo {

class TonerTableReader {
public:
    // Keeps the document path (or text) to read.
    void SetDocument(const std::wstring& document);
    // Fills `table`; 0 when the document does not load or has no toner IDs.
    int ReadTonerTable(std::map<std::wstring, std::wstring>& table);

    // Per toner colour of the document: (colour -> colour), or (colour -> toner ID) with `ids`.
    static bool InsertNames(const std::wstring& document, bool ids, DetailResults& results);
    // Per colour k (at most four): (colour -> bytes[4 + k] in decimal) while the bytes last.
    static bool InsertLevels(const std::wstring& document, const std::uint8_t* bytes, std::size_t count,
                             DetailResults& results);
    // (colour -> "NA") for each of the first four colours.
    static bool InsertPages(const std::wstring& document, DetailResults& results);

private:
    std::wstring document_;
};

} // namespace QVR::DetailInfo
