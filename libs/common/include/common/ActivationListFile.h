// The scan-to-PC and fax-to-PC activation lists as every program of the suite writes and reads
// them: "activationlist" with one "device" element per device, the device's port as its text.
// Written exactly as "<activationlist" [ isupdate="..."] ">" CR LF, the devices with nothing between
// them, CR LF, "</activationlist>"; values and ports with the five XML escapes.
#pragma once

#include <functional>
#include <string>

#include <libxml/tree.h>

namespace ActivationListFile {

// ` name="value"`.
std::wstring Attribute(const wchar_t* name, const std::wstring& value);
// "<device" attributes ">" port "</device>".
std::wstring Device(const std::wstring& attributes, const std::wstring& port);
// The file's text around the devices; the root gets isupdate when it is given.
std::wstring Text(const std::wstring& devices, const wchar_t* isUpdate = nullptr);
// The text in place of the file as it stands, its folders made, once it parses; false writes
// nothing and keeps the old file.
bool Save(const std::wstring& path, const std::wstring& text);

// Every child element of the file's "//activationlist", in order, and the list's isupdate (empty
// when absent); false when the file does not load or holds no list. Nothing is made or moved.
bool Read(const std::wstring& path, const std::function<void(xmlNode*)>& each,
          std::wstring* isUpdate = nullptr);
// A "device" element's attribute and port; empty when missing, or for an element that is no device.
std::wstring AttributeOf(const xmlNode* device, const wchar_t* name);
std::wstring PortOf(const xmlNode* device);

} // namespace ActivationListFile
