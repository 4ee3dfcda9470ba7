#include "pcscan/OutputFormatTable.h"

#include "pcscan/PCScanOcrSupport.h"

#include <plat/text.h>

#include <utility>

// One entry per OCR format, keyed "OCR_" + id.
void GetOcrFormatEntries(OutputFormatTable& table)
{
    table.clear();
    PCScanOcrSupport* ocr = PCScanOcrSupport::Instance();
    if (!ocr->IsOcrAvailable())
        return;
    std::map<std::wstring, std::wstring> names;
    ocr->FillFormatMap(names);
    for (const auto& [id, name] : names)
        table[L"OCR_" + id] = OutputFormatEntry{id, name, 2, {}};
}

// The first rule whose text occurs in the lower-cased format gives the extension.
std::wstring GetFileExtension(const std::wstring& format)
{
    static const std::pair<const wchar_t*, const wchar_t*> rules[] = {
        {L"jpeg", L".jpg"}, {L"jpg", L".jpg"}, {L"pdf", L".pdf"}, {L"53", L".pdf"},  {L"54", L".pdf"},
        {L"tiff", L".tif"}, {L"bmp", L".bmp"}, {L"rtf", L".rtf"}, {L"png", L".png"}, {L"xps", L".xps"},
        {L"47", L".csv"},   {L"43", L".doc"},  {L"44", L".doc"},  {L"45", L".doc"},  {L"34", L".html"},
        {L"35", L".html"},  {L"36", L".html"}, {L"28", L".rtf"},  {L"29", L".rtf"},  {L"30", L".rtf"},
        {L"14", L".txt"},   {L"52", L".txt"}};
    std::wstring text = plat::toLowerAscii(format);
    for (const auto& [part, extension] : rules)
        if (text.find(part) != std::wstring::npos)
            return extension;
    return L".jpg";
}

// Listed among the OCR support's formats.
bool IsOcrFormat(const std::wstring& id)
{
    return PCScanOcrSupport::Instance()->ContainsFormat(id);
}
