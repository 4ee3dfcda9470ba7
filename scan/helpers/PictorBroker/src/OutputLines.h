// The engine's output cut into lines and each line's kind. A line is a run of characters without
// CR or LF that a CR or LF follows; runs of line ends are skipped, so no line is empty, and a last
// run without its end waits for more output. Candidates are tried in order: completion strings
// (anywhere in the line), message prefixes and progress prefixes (at its start).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace OutputLines {

struct Line {
    std::wstring text;
    std::size_t end; // offset of its line end from where the split began
};

// The complete lines of text.
std::vector<Line> split(std::wstring_view text);

enum class Kind { none, marker, completion, message, progress };

struct Match {
    Kind kind = Kind::none;
    std::wstring candidate;
    bool report = false; // a completion string followed by a status
};

// The first candidate that stands where its kind requires. A completion string followed by a
// colon and a word that is no status is no report: the candidates after it are tried.
Match classify(const std::wstring& line, const std::vector<std::wstring>& completions,
               const std::vector<std::wstring>& messages, const std::vector<std::wstring>& progress);

// The message of a message line: from the first character after its first ":" that is no space;
// false when there is none.
bool messageText(const std::wstring& line, std::wstring& text);
// The preview number of an "Acquire" or "GetImage" progress line; false for other lines.
bool previewNumber(const std::wstring& line, int& number);

} // namespace OutputLines
