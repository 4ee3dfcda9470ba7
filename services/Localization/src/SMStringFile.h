// The lines of a status-monitor store file: UTF-16LE with or without its byte-order mark, or UTF-8
// after its byte-order mark; each line (CR LF or LF) read whole. A line counts when it has an "="
// with at least two characters after it: its key is the text before the first "=", its value the
// text after it, both without blanks (U+0020) at either end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SMStringFile {

using Entry = std::pair<std::wstring, std::wstring>;

// The counted lines of a file's bytes, in file order.
std::vector<Entry> Parse(std::string_view bytes);
// The counted lines of a file; none when it cannot be read.
std::vector<Entry> Read(const std::filesystem::path& file);

} // namespace SMStringFile
