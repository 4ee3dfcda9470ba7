// Writing the PC-fax files of the user's "FaxConfig" folder: a parsed document replaces the file in
// one rename, its folders made first, so a failed write leaves the old file whole.
#pragma once

#include <string>

#include <libxml/tree.h>

namespace FaxFiles {

// The document (with its declaration when it has one) in place of the file; false keeps the file.
bool WriteDocument(const std::wstring& path, const xmlDoc* doc);
// An empty file with its folders, unless one is there already.
bool CreateEmpty(const std::wstring& path);

} // namespace FaxFiles
