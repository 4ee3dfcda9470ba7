#include "common/TavDataFile.h"

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <cwchar>

namespace TavDataFile {

namespace {

// A character an element name may hold after its leading "_" as it stands.
bool plainNameChar(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'-' || c == L'_';
}

// Whether the text at i is an escape "_xHHHH_" or "_xHHHHHHHH_"; its length and value when it is.
bool escapeAt(const std::wstring& text, std::size_t i, std::size_t& length, unsigned long& value)
{
    for (std::size_t digits : {4u, 8u}) {
        if (i + 3 + digits > text.size() || text[i] != L'_' || text[i + 1] != L'x' ||
            text[i + 2 + digits] != L'_')
            continue;
        const std::wstring hex = text.substr(i + 2, digits);
        if (hex.find_first_not_of(L"0123456789ABCDEFabcdef") != std::wstring::npos)
            continue;
        value = std::wcstoul(hex.c_str(), nullptr, 16);
        // Only a character stands behind an escape: no surrogate halves, nothing past U+10FFFF.
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        length = digits + 3;
        return true;
    }
    return false;
}

// "_xHHHH_" (eight digits beyond the basic plane).
std::wstring escape(wchar_t c)
{
    wchar_t text[16];
    std::swprintf(text, 16, static_cast<unsigned long>(c) > 0xFFFF ? L"_x%08lX_" : L"_x%04lX_",
                  static_cast<unsigned long>(c));
    return text;
}

} // namespace

// "_" + key, every character a name cannot hold escaped, and an "_" that would read as an escape too.
std::wstring ElementName(const std::wstring& key)
{
    std::wstring out = L"_";
    std::size_t start = !key.empty() && key[0] == L'_' ? 1 : 0;
    for (std::size_t i = start; i < key.size(); ++i) {
        std::size_t length = 0;
        unsigned long value = 0;
        if (!plainNameChar(key[i]) || (key[i] == L'_' && escapeAt(key, i, length, value)))
            out += escape(key[i]);
        else
            out += key[i];
    }
    return out;
}

// One leading "_" off, the escapes decoded.
std::wstring KeyOf(const std::wstring& elementName)
{
    const std::wstring name =
        !elementName.empty() && elementName[0] == L'_' ? elementName.substr(1) : elementName;
    std::wstring out;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = 0;
        unsigned long value = 0;
        if (escapeAt(name, i, length, value)) {
            out += static_cast<wchar_t>(value);
            i += length;
        } else {
            out += name[i++];
        }
    }
    return out;
}

// Every child of "/tavdata" from the first on.
bool Load(const std::wstring& path, TaskMap& tasks)
{
    tasks.clear();
    MsXmlWrapper doc(path, true);
    if (!doc.IsLoaded())
        return false;
    xmlNode* root = doc.SelectFirst(L"/tavdata");
    for (xmlNode* n : plat::xml::childElements(root))
        tasks[KeyOf(plat::fromUtf8(plat::xml::nameOf(n)))] = plat::fromUtf8(plat::xml::textOf(n));
    return root != nullptr;
}

// "<tavdata>", a line end, the elements one after another, "</tavdata>".
std::wstring Text(const TaskMap& tasks)
{
    std::wstring text = L"<tavdata>\r\n";
    for (const auto& [key, id] : tasks) {
        const std::wstring name = ElementName(key);
        text += L"<" + name + L">" + XmlText::Escape(id) + L"</" + name + L">";
    }
    return text + L"</tavdata>";
}

// The text checked by parsing it, then written as it stands in one replacement.
bool Save(const std::wstring& path, const TaskMap& tasks)
{
    const std::wstring text = Text(tasks);
    MsXmlWrapper doc(text, false);
    return doc.IsLoaded() && FileUtil::ReplaceFile(path, plat::toUtf8(text));
}

} // namespace TavDataFile
