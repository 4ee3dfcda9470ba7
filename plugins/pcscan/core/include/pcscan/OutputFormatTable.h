// The output formats a profile can save in: the device's image formats ("IMG_" + id) and, when OCR
// is available, the OCR engine's document formats ("OCR_" + id), with the file name extension of a
// format.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct OutputFormatEntry {
    std::wstring id;
    std::wstring name;
    std::int32_t kind = 0; // 1 image format, 2 OCR format
    std::wstring quality;
};

using OutputFormatTable = std::map<std::wstring, OutputFormatEntry>;

// The OCR formats when OCR is available (the table emptied first).
void GetOcrFormatEntries(OutputFormatTable& table);
// The extension of a format's identifier or name (".jpg" when no rule matches).
std::wstring GetFileExtension(const std::wstring& format);
// Whether the identifier names an OCR format.
bool IsOcrFormat(const std::wstring& id);
