// Character tests and the scans of each kind of token.
#include "CToken.h"

namespace imagemill {
namespace {

// The character at p, or 0 past the end.
wchar_t at(const std::wstring& text, std::size_t p)
{
    return p < text.size() ? text[p] : L'\0';
}

bool isLineBreak(const std::wstring& text, std::size_t p)
{
    wchar_t c = at(text, p);
    return p < text.size() && (c == L'\r' || c == L'\n');
}

bool isBlank(const std::wstring& text, std::size_t p)
{
    wchar_t c = at(text, p);
    return p < text.size() && (c == L' ' || c == L'\t');
}

bool twoHyphens(const std::wstring& text, std::size_t p)
{
    return at(text, p) == L'-' && at(text, p + 1) == L'-';
}

// The level of the long bracket opened at q (0 to 9 equals signs after its "["); -1 when q opens
// none: a "[" followed by "[" or "=", two more characters at least, fewer than ten equals signs.
int openingLevel(const std::wstring& text, std::size_t q)
{
    if (!(q + 2 < text.size()) || text[q] != L'[' || (text[q + 1] != L'[' && text[q + 1] != L'='))
        return -1;
    int level = 0;
    while (at(text, q + 1 + level) == L'=' && q + 1 + level < text.size())
        if (++level >= 10)
            return -1;
    return level;
}

bool lineCommentStart(const std::wstring& text, std::size_t p)
{
    return p + 3 < text.size() && twoHyphens(text, p) && text[p + 2] != L'[';
}

bool blockCommentStart(const std::wstring& text, std::size_t p)
{
    return p + 4 < text.size() && twoHyphens(text, p) && openingLevel(text, p + 2) >= 0;
}

bool quotedStart(const std::wstring& text, std::size_t p)
{
    return p + 2 < text.size() && (text[p] == L'\'' || text[p] == L'"');
}

// The kind of token that starts at p, by the first test that holds.
int kindAt(const std::wstring& text, std::size_t p)
{
    if (p >= text.size())
        return TokenEnd;
    if (isLineBreak(text, p))
        return TokenLineBreak;
    if (isBlank(text, p))
        return TokenBlank;
    if (lineCommentStart(text, p))
        return TokenLineComment;
    if (blockCommentStart(text, p))
        return TokenBlockComment;
    if (quotedStart(text, p))
        return TokenQuoted;
    if (openingLevel(text, p) >= 0)
        return TokenLongString;
    return TokenOther;
}

// From p to the end of the first closing bracket of the level opened at p, or to the end.
std::wstring longString(const std::wstring& text, std::size_t p)
{
    int level = openingLevel(text, p);
    std::wstring closing = L"]" + std::wstring(static_cast<std::size_t>(level < 0 ? 0 : level), L'=') + L"]";
    std::size_t found = text.find(closing, p);
    std::size_t end = found == std::wstring::npos ? text.size() : found + closing.size();
    return text.substr(p, end - p);
}

} // namespace

template <> std::wstring CTokenEx<TokenEnd>::Scan(const std::wstring&, std::size_t)
{
    return {};
}

// The run of CR and LF.
template <> std::wstring CTokenEx<TokenLineBreak>::Scan(const std::wstring& text, std::size_t position)
{
    std::size_t end = position;
    while (isLineBreak(text, end))
        ++end;
    return text.substr(position, end - position);
}

// The run of spaces and tabs.
template <> std::wstring CTokenEx<TokenBlank>::Scan(const std::wstring& text, std::size_t position)
{
    std::size_t end = position;
    while (isBlank(text, end))
        ++end;
    return text.substr(position, end - position);
}

// Up to, not including, the next CR or LF.
template <> std::wstring CTokenEx<TokenLineComment>::Scan(const std::wstring& text, std::size_t position)
{
    std::size_t end = text.find_first_of(L"\r\n", position);
    return text.substr(position, end == std::wstring::npos ? std::wstring::npos : end - position);
}

// Up to the closing quote that no backslash precedes, or before the line end.
template <> std::wstring CTokenEx<TokenQuoted>::Scan(const std::wstring& text, std::size_t position)
{
    const wchar_t quote = text[position];
    std::size_t end = position;
    while (end < text.size() && text[end] != L'\r' && text[end] != L'\n') {
        bool closes = end > position && text[end] == quote && text[end - 1] != L'\\';
        ++end;
        if (closes)
            break;
    }
    return text.substr(position, end - position);
}

template <> std::wstring CTokenEx<TokenLongString>::Scan(const std::wstring& text, std::size_t position)
{
    return longString(text, position);
}

// The run of characters that start no other token.
template <> std::wstring CTokenEx<TokenOther>::Scan(const std::wstring& text, std::size_t position)
{
    std::size_t end = position;
    while (end < text.size() && kindAt(text, end) == TokenOther)
        ++end;
    return text.substr(position, end - position);
}

// The hyphens and the long string; the body lies between the brackets. An unterminated comment
// loses its last characters all the same, and a body that would have a negative length is empty.
std::wstring CTokenEx<TokenBlockComment>::Scan(const std::wstring& text, std::size_t position)
{
    const std::size_t level = static_cast<std::size_t>(openingLevel(text, position + 2));
    std::wstring covered = L"--" + longString(text, position + 2);
    const std::size_t head = 4 + level;
    const std::size_t tail = 2 + level;
    m_body =
        covered.size() >= head + tail ? covered.substr(head, covered.size() - head - tail) : std::wstring();
    return covered;
}

// Makes the token of the kind found at the position and lets it scan.
std::unique_ptr<CToken> NextToken(const std::wstring& text, std::size_t& position)
{
    std::unique_ptr<CToken> token;
    switch (kindAt(text, position)) {
    case TokenEnd:
        token = std::make_unique<CTokenEx<TokenEnd>>();
        break;
    case TokenLineBreak:
        token = std::make_unique<CTokenEx<TokenLineBreak>>();
        break;
    case TokenBlank:
        token = std::make_unique<CTokenEx<TokenBlank>>();
        break;
    case TokenLineComment:
        token = std::make_unique<CTokenEx<TokenLineComment>>();
        break;
    case TokenBlockComment:
        token = std::make_unique<CTokenEx<TokenBlockComment>>();
        break;
    case TokenQuoted:
        token = std::make_unique<CTokenEx<TokenQuoted>>();
        break;
    case TokenLongString:
        token = std::make_unique<CTokenEx<TokenLongString>>();
        break;
    default:
        token = std::make_unique<CTokenEx<TokenOther>>();
        break;
    }
    token->SetText(token->Scan(text, position));
    position += token->Text().size();
    return token;
}

} // namespace imagemill
