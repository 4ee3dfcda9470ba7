#include "pcscan/PCScanOcrSupport.h"

// The one object of the process.
PCScanOcrSupport* PCScanOcrSupport::Instance()
{
    static PCScanOcrSupport instance;
    return &instance;
}

// No OCR format types are offered yet: the list stays empty.
void PCScanOcrSupport::Load() {}

// No OCR engine is probed yet.
bool PCScanOcrSupport::IsOcrAvailable()
{
    return false;
}

// An exact match among the OCR formats.
bool PCScanOcrSupport::ContainsFormat(const std::wstring& id) const
{
    for (const auto& f : formats_)
        if (f.first == id)
            return true;
    return false;
}

// The formats' names by id.
void PCScanOcrSupport::FillFormatMap(std::map<std::wstring, std::wstring>& map) const
{
    map.clear();
    for (const auto& [id, name] : formats_)
        map[id] = name;
}
