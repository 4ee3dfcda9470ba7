// Elements "<name>value</name>" one after another inside a plain wide string. Values are
// escaped when written and unescaped when read, so any value reads back as it was written.
#pragma once

#include <list>
#include <string>
#include <string_view>
#include <utility>

namespace XmlText {

std::pair<std::wstring, std::wstring> TagPair(const std::wstring& name);
std::wstring MakeTag(const std::wstring& name, const std::wstring& value);
bool GetTagValue(const std::wstring& text, const std::wstring& name, std::wstring& value);
void RemoveTag(std::wstring& text, const std::wstring& name);
void SetTagValue(std::wstring& text, const std::wstring& name, const std::wstring& value);
void GetTagNames(const std::wstring& text, std::list<std::wstring>& names);

// "&", "<" and ">" as entities, and back (the five XML entities are read).
std::wstring Escape(const std::wstring& value);
// As Escape, with the quotation mark too, for a value between double quotes.
std::wstring EscapeAttribute(const std::wstring& value);
// As EscapeAttribute, with the apostrophe too: all five XML entities.
std::wstring EscapeMarkup(const std::wstring& value);
// Appends the value as EscapeAttribute writes it.
void AppendEscapedAttribute(std::wstring& out, std::wstring_view value);
// The same for UTF-8 text (a byte at a time: the markup characters are single bytes).
std::string EscapeAttribute(std::string_view utf8);
void AppendEscapedAttribute(std::string& out, std::string_view value);
std::wstring Unescape(const std::wstring& value);

} // namespace XmlText
