// The task-data file "tav.xml" of the scan-to-PC and fax-to-PC activations: one element per device
// under "tavdata", named "_" and the device key, holding the device-task server's task id. A key
// character that an XML name cannot hold (":" and "%" of an IPv6 address, a blank, ...) is written
// as _xHHHH_ and decoded again on reading, so every key can be stored.
#pragma once

#include <map>
#include <string>

namespace TavDataFile {

// Device key to task id text.
using TaskMap = std::map<std::wstring, std::wstring>;

// The element name of a key: "_" + key (the key alone when it begins with "_"), encoded.
std::wstring ElementName(const std::wstring& key);
// The key of an element name: one leading "_" dropped, _xHHHH_ decoded.
std::wstring KeyOf(const std::wstring& elementName);

// The emptied map filled from the file (a later element of the same key wins); false when the file
// does not load (the file is not created).
bool Load(const std::wstring& path, TaskMap& tasks);
// The file's text: "<tavdata>" and a line end (CR LF), the elements in key order with nothing
// between them, "</tavdata>".
std::wstring Text(const TaskMap& tasks);
// The whole file written as that text (no declaration); false, the file kept, when it cannot be.
bool Save(const std::wstring& path, const TaskMap& tasks);

} // namespace TavDataFile
