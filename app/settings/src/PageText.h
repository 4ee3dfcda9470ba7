// Small helpers of the settings pages: answers into the dispatcher's buffer, the node markup of a
// device document and the all-users page paths.
#pragma once

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

#include <libxml/tree.h>
#include <plat/text.h>
#include <plat/xml.h>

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

// Every occurrence of `from` in the text replaced by `to`.
inline std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to)
{
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace PageText
