// A script template: the Lua text as loaded, its substitutions (placeholder to replacement) and, after preprocessing, the finished script with the annotations found in
// its comments: completion strings ("@@completion"), progress prefixes ("@@progress") and message
// prefixes ("@@message"). A plain value; preprocessing appends to the annotation lists, so each
// copy is preprocessed once.
#pragma once

#include <istream>
#include <map>
#include <string>
#include <vector>

namespace imagemill {

class CScriptTemplate {
public:
    // Loads the file of that name from the engine library's folder: bytes as characters, CR LF as
    // LF. False, and nothing changed, when it cannot be opened.
    bool LoadFile(const std::wstring& fileName);
    // The whole stream becomes the template and the script text; false for a failed stream or an
    // empty text. Substitutions and annotations stay.
    bool LoadStream(std::wistream& in);
    // Sets or replaces a substitution with the replacement as it is.
    void SetValue(const std::wstring& placeholder, const std::wstring& replacement);
    // Sets or replaces a substitution with the text as a single-quoted Lua string.
    void SetString(const std::wstring& placeholder, const std::wstring& text);
    // Whether a substitution for the placeholder is set.
    bool HasValue(const std::wstring& placeholder) const { return m_values.count(placeholder) != 0; }
    // Replaces the placeholders the template holds in one pass (a replacement is never searched again)
    // and collects the annotations of the comments.
    void Preprocess();

    std::wstring GetScriptText() const { return m_script; }
    std::vector<std::wstring> GetCompletionStrings() const { return m_completions; }
    std::vector<std::wstring> GetProgressPrefixes() const { return m_progressPrefixes; }
    std::vector<std::wstring> GetMessagePrefixes() const { return m_messagePrefixes; }
    // The script text as a numbered listing in the debug trace.
    void DumpPreprocessed() const;

    // The text as a single-quoted Lua string literal: a backslash before every backslash and every
    // single quote, line ends written as \r and \n, so no text can end the literal early.
    static std::wstring LuaString(const std::wstring& text);

private:
    // Adds the annotation words of one comment line.
    void ParseAnnotations(const std::wstring& line);

    std::wstring m_template;
    std::wstring m_script;
    std::map<std::wstring, std::wstring> m_values;
    std::vector<std::wstring> m_completions;
    std::vector<std::wstring> m_progressPrefixes;
    std::vector<std::wstring> m_messagePrefixes;
};

// The pieces of a text, each up to and including the next delimiter; what follows the last
// delimiter is a last piece (empty when the text ends with it). An empty text has no pieces.
std::vector<std::wstring> SplitKeepDelimiter(const std::wstring& text, wchar_t delimiter);

// The word after the first occurrence of marker in the line: past the first blank that follows
// the marker and the blanks after it, up to the next blank, CR or LF. Empty when there is none.
std::wstring AnnotationWord(const std::wstring& line, const std::wstring& marker);

} // namespace imagemill
