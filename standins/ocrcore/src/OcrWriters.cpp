// RTF and CSV output.
#include "OcrWriters.h"

#include "plat/text.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// One character of RTF text: the control characters escaped, non-ASCII as \uN? (16-bit signed units).
void appendRtfChar(std::string& out, char32_t c)
{
    if (c == '\\' || c == '{' || c == '}') {
        out += '\\';
        out += static_cast<char>(c);
    } else if (c == '\n') {
        out += "\\par\n";
    } else if (c == '\t') {
        out += "\\tab ";
    } else if (c < 0x20) {
        // other control characters carry nothing
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x10000) {
        out += "\\u" + std::to_string(static_cast<std::int16_t>(c)) + "?";
    } else {
        const char32_t v = c - 0x10000;
        appendRtfChar(out, 0xD800 + (v >> 10));
        appendRtfChar(out, 0xDC00 + (v & 0x3FF));
    }
}

// A CSV field, quoted when it holds a separator, a quote or a line end.
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

// A plain RTF document; pages are parted by page breaks.
std::string rtfDocument(const std::vector<std::string>& pages)
{
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\uc1\\f0\\fs22\n";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i)
            out += "\\page\n";
        for (wchar_t c : plat::fromUtf8(pages[i]))
            appendRtfChar(out, static_cast<char32_t>(c));
    }
    return out + "}\n";
}

std::string csvHeader()
{
    return "page,left,top,right,bottom,confidence,text\r\n";
}

// Walks the recognised words of the page in reading order.
std::string csvWordRows(tesseract::TessBaseAPI& api, int page)
{
    std::string out;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return out;
    do {
        std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
        if (!word || !*word.get())
            continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "%d,%d,%d,%d,%d,%.0f,", page, left, top, right, bottom,
                      std::round(it->Confidence(tesseract::RIL_WORD)));
        out += numbers + csvField(word.get()) + "\r\n";
    } while (it->Next(tesseract::RIL_WORD));
    return out;
}
