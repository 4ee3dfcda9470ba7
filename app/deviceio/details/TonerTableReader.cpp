#include "TonerTableReader.h"

#include "deviceio/StatusMonitorDocSource.h"

namespace QVR::DetailInfo {

// Keeps the document.
void TonerTableReader::SetDocument(const std::wstring& document)
{
    document_ = document;
}

// The document's toner identifiers; a path is read as a file, anything else as the text.
int TonerTableReader::ReadTonerTable(std::map<std::wstring, std::wstring>& table)
{
    QVR::DeviceIO::StatusMonitorDocSource source;
    if (document_.find(L'<') == std::wstring::npos)
        source.SetFilePath(document_);
    else
        source.m_xmlText = document_;
    QVR::DeviceIO::TonerIdMap ids;
    if (source.ReadTonerIdentifiers(ids) != 1 || ids.empty())
        return 0;
    table.insert(ids.begin(), ids.end());
    return 1;
}

// The colour names or the toner IDs.
bool TonerTableReader::InsertNames(const std::wstring& document, bool ids, DetailResults& results)
{
    TonerTableReader reader;
    reader.SetDocument(document);
    std::map<std::wstring, std::wstring> table;
    if (!reader.ReadTonerTable(table))
        return false;
    for (const auto& [colour, id] : table)
        InsertText(results, colour, ids ? id : colour);
    return true;
}

// The levels in bytes 4 to 7, in colour-name order.
bool TonerTableReader::InsertLevels(const std::wstring& document, const std::uint8_t* bytes,
                                    std::size_t count, DetailResults& results)
{
    TonerTableReader reader;
    reader.SetDocument(document);
    std::map<std::wstring, std::wstring> table;
    if (!reader.ReadTonerTable(table))
        return false;
    std::size_t k = 0;
    for (auto it = table.begin(); it != table.end() && k < 4 && 4 + k < count; ++it, ++k)
        InsertText(results, it->first, std::to_wstring(static_cast<unsigned>(bytes[4 + k])));
    return true;
}

// A page count of "NA" per colour.
bool TonerTableReader::InsertPages(const std::wstring& document, DetailResults& results)
{
    static const std::uint8_t kNone[8] = {};
    DetailResults levels;
    if (!InsertLevels(document, kNone, 8, levels))
        return false;
    for (const auto& entry : levels)
        InsertText(results, entry.first, L"NA");
    return true;
}

} // namespace QVR::DetailInfo
