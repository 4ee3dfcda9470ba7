#include "tray/MacroExpander.h"

// One scan: text up to the next "^[" copied, the marker's value appended, on after its "]^".
std::wstring MacroExpander::Expand(const std::wstring& text)
{
    std::wstring out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t start = text.find(open_, pos);
        if (start == std::wstring::npos) {
            out.append(text, pos, std::wstring::npos);
            break;
        }
        out.append(text, pos, start - pos);
        std::size_t nameStart = start + open_.size();
        std::size_t end = text.find(close_, nameStart);
        std::wstring name =
            text.substr(nameStart, end == std::wstring::npos ? std::wstring::npos : end - nameStart);
        out += provider_.getMacroData(open_ + name + close_, name);
        if (end == std::wstring::npos)
            break;
        pos = end + close_.size();
    }
    return out;
}
