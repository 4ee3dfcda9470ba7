// Loading, substitution, annotations and the listing of script templates.
#include "CScriptTemplate.h"
#include "FilePath.h"

#include "CToken.h"
#include "DebugTrace.h"
#include "LibraryFiles.h"
#include "plat/folders.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace imagemill {

// Reads the file beside the library as 8-bit text.
bool CScriptTemplate::LoadFile(const std::wstring& fileName)
{
    const std::filesystem::path module = LibraryPath();
    if (!module.has_parent_path())
        return false;
    std::ifstream file(module.parent_path() / FilePath(fileName), std::ios::binary);
    if (!file)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::wstring text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
    }
    std::wistringstream in(text);
    return LoadStream(in);
}

// The rest of the stream as template and script.
bool CScriptTemplate::LoadStream(std::wistream& in)
{
    if (in.fail())
        return false;
    std::wstring text((std::istreambuf_iterator<wchar_t>(in)), std::istreambuf_iterator<wchar_t>());
    m_template = text;
    m_script = std::move(text);
    return !m_script.empty();
}

// Inserts or replaces one substitution.
void CScriptTemplate::SetValue(const std::wstring& placeholder, const std::wstring& replacement)
{
    m_values[placeholder] = replacement;
}

// The text as a Lua string literal.
void CScriptTemplate::SetString(const std::wstring& placeholder, const std::wstring& text)
{
    SetValue(placeholder, LuaString(text));
}

// Escapes what would end or bend a single-quoted literal.
std::wstring CScriptTemplate::LuaString(const std::wstring& text)
{
    std::wstring out = L"'";
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'\'')
            out += L'\\';
        if (c == L'\r')
            out += L"\\r";
        else if (c == L'\n')
            out += L"\\n";
        else
            out += c;
    }
    return out + L"'";
}

// Substitutes in one pass over the template, then reads the annotations of every comment.
void CScriptTemplate::Preprocess()
{
    m_script.clear();
    std::wstring work;
    work.reserve(m_template.size());
    std::size_t done = 0;
    while (done < m_template.size()) {
        // The placeholder found first; of those found at one place, the longest.
        std::size_t first = std::wstring::npos;
        const std::pair<const std::wstring, std::wstring>* found = nullptr;
        for (const auto& value : m_values) {
            if (value.first.empty())
                continue;
            const std::size_t at = m_template.find(value.first, done);
            if (at < first ||
                (at == first && at != std::wstring::npos && value.first.size() > found->first.size())) {
                first = at;
                found = &value;
            }
        }
        if (found == nullptr)
            break;
        work.append(m_template, done, first - done);
        work += found->second;
        done = first + found->first.size();
    }
    if (done < m_template.size())
        work.append(m_template, done, std::wstring::npos);
    m_script = std::move(work);
    std::size_t position = 0;
    while (position < m_script.size()) {
        std::unique_ptr<CToken> token = NextToken(m_script, position);
        if (token->GetKind() == TokenLineComment)
            ParseAnnotations(token->Text().substr(2));
        else if (token->GetKind() == TokenBlockComment)
            for (const std::wstring& line :
                 SplitKeepDelimiter(static_cast<CTokenEx<TokenBlockComment>&>(*token).Body(), L'\n'))
                ParseAnnotations(line);
    }
}

// One word per marker at most.
void CScriptTemplate::ParseAnnotations(const std::wstring& line)
{
    if (std::wstring word = AnnotationWord(line, L"@@completion"); !word.empty())
        m_completions.push_back(std::move(word));
    if (std::wstring word = AnnotationWord(line, L"@@progress"); !word.empty())
        m_progressPrefixes.push_back(std::move(word));
    if (std::wstring word = AnnotationWord(line, L"@@message"); !word.empty())
        m_messagePrefixes.push_back(std::move(word));
}

// The numbered listing of the script text.
void CScriptTemplate::DumpPreprocessed() const
{
    TraceListing(m_script, true);
}

// Cuts after each delimiter.
std::vector<std::wstring> SplitKeepDelimiter(const std::wstring& text, wchar_t delimiter)
{
    std::vector<std::wstring> pieces;
    if (text.empty())
        return pieces;
    std::size_t start = 0;
    for (std::size_t at = text.find(delimiter); at != std::wstring::npos; at = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, at + 1 - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The word behind the marker's first occurrence.
std::wstring AnnotationWord(const std::wstring& line, const std::wstring& marker)
{
    std::size_t at = line.find(marker);
    if (at == std::wstring::npos)
        return {};
    std::size_t blank = line.find_first_of(L" \t", at);
    if (blank == std::wstring::npos)
        return {};
    std::size_t begin = line.find_first_not_of(L" \t", blank);
    if (begin == std::wstring::npos)
        return {};
    std::size_t end = line.find_first_of(L" \t\r\n", begin);
    return line.substr(begin, end == std::wstring::npos ? std::wstring::npos : end - begin);
}

} // namespace imagemill
