// Small helpers of the settings pages: answers into the dispatcher's buffer, the node markup of a
// device document and the all-users page paths.
#pragma once

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>

#include <libxml/tree.h>
#include <plat/text.h>
#include <plat/xml.h>

#include "UIManager.h"
#include "common/DeviceData.h"
#include "common/FileUtil.h"
#include "settings/DeviceSettingsMgr.h"

namespace PageText {

// Copies a text into an answer buffer of the dispatcher's size, cut to fit; nothing for null.
inline void Put(wchar_t* answer, const std::wstring& text)
{
    if (answer == nullptr)
        return;
    std::size_t n = std::min(text.size(), QVR::DevSett::DeviceSettingsMgr::kAnswerChars - 1);
    std::wmemcpy(answer, text.data(), n);
    answer[n] = 0;
}

// The text of an answer buffer; empty for null.
inline std::wstring Get(const wchar_t* answer)
{
    return answer == nullptr ? std::wstring() : std::wstring(answer);
}

// The full path of a file of the all-users "UIScripts" folder.
inline std::wstring UIScriptsPath(const std::wstring& file)
{
    return FileUtil::GetAllUsersFolder() + L"/UIScripts/" + file;
}

// The markup of a node as wide text.
inline std::wstring XmlOf(const xmlNode* node)
{
    return plat::fromUtf8(plat::xml::serializeNode(node));
}

// Parses a wide document text; a null document when it does not parse.
inline plat::xml::ParseResult Parse(const std::wstring& text)
{
    return plat::xml::parseMemory(plat::toUtf8(text), {.ignoreDeclaredEncoding = true});
}

// An attribute of an element in UTF-8; empty when it has none.
inline std::string AttributeOf(xmlNode* node, const char* name)
{
    xmlChar* v = plat::xml::isElement(node) ? xmlGetProp(node, plat::xml::xs(name)) : nullptr;
    std::string out = plat::xml::str(v);
    xmlFree(v);
    return out;
}

// A device document as the pages read it: the manager's shared parse, or a parse of its own
// without a manager; null when it does not parse.
inline std::shared_ptr<xmlDoc> ParseDevice(QVR::DevSett::DeviceSettingsMgr* manager, const std::wstring& text)
{
    if (manager != nullptr)
        return manager->ParsedDocument(text);
    plat::xml::ParseResult doc = Parse(text);
    return doc ? std::shared_ptr<xmlDoc>(doc.doc.release(), xmlFreeDoc) : nullptr;
}

// The selected device of a page's UI manager (the process's without one); uniqueid 0 for none.
inline DeviceData SelectedDevice(IUIManager* ui)
{
    DeviceData d;
    d.uniqueid = 0;
    if ((ui != nullptr ? ui : UIManager::Instance())->GetSelectedDevice(&d) != 1)
        d.uniqueid = 0;
    return d;
}

// Every occurrence of `from` in the text replaced by `to`.
inline std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text with every start and end tag of the element `from` named `to`; other text, attribute
// values and element texts included, stays as it is.
inline std::wstring RenameTags(const std::wstring& text, const std::wstring& from, const std::wstring& to)
{
    std::wstring out;
    std::size_t copied = 0;
    for (std::size_t at = text.find(L'<'); at != std::wstring::npos; at = text.find(L'<', at + 1)) {
        std::size_t name = at + 1 + (at + 1 < text.size() && text[at + 1] == L'/' ? 1 : 0);
        if (text.compare(name, from.size(), from) != 0)
            continue;
        const std::size_t after = name + from.size();
        if (after < text.size() && std::wcschr(L">/ \t\r\n", text[after]) == nullptr)
            continue;
        out.append(text, copied, name - copied);
        out += to;
        copied = after;
    }
    return out + text.substr(copied);
}

// Whether a text can stand alone as an XML element name of ASCII letters, digits, "_", "-" and ".".
inline bool IsElementName(const std::wstring& name)
{
    if (name.empty() || name[0] > 0x7F || !(std::iswalpha(name[0]) || name[0] == L'_'))
        return false;
    for (wchar_t c : name)
        if (c > 0x7F || !(std::iswalnum(c) || c == L'_' || c == L'-' || c == L'.'))
            return false;
    return true;
}

} // namespace PageText
