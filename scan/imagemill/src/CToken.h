// The script tokenizer: just enough of Lua's lexical rules to tell comments from code, quoted
// strings and long strings. A token covers exactly the characters of the script it was read from.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace imagemill {

// The kinds of token; there are no kinds 7 to 9.
enum TokenKind {
    TokenEnd = 0,          // nothing is left
    TokenLineBreak = 1,    // a run of CR and LF
    TokenBlank = 2,        // a run of spaces and tabs
    TokenLineComment = 3,  // two hyphens up to the line end
    TokenBlockComment = 4, // two hyphens and a long string
    TokenQuoted = 5,       // a quoted string, up to its closing quote or the line end
    TokenLongString = 6,   // a long bracket up to its closing bracket or the end
    TokenOther = 10,       // characters that start no other token
};

class CToken {
public:
    virtual ~CToken() = default;
    // The characters of this kind of token at the position (possibly none).
    virtual std::wstring Scan(const std::wstring& text, std::size_t position) = 0;
    virtual int GetKind() const = 0;

    const std::wstring& Text() const { return m_text; }
    void SetText(std::wstring text) { m_text = std::move(text); }

private:
    std::wstring m_text;
};

template <int N> class CTokenEx : public CToken {
public:
    std::wstring Scan(const std::wstring& text, std::size_t position) override;
    int GetKind() const override { return N; }
};

// A block comment also keeps its body, the text between its long brackets.
template <> class CTokenEx<TokenBlockComment> : public CToken {
public:
    std::wstring Scan(const std::wstring& text, std::size_t position) override;
    int GetKind() const override { return TokenBlockComment; }
    const std::wstring& Body() const { return m_body; }

private:
    std::wstring m_body;
};

template <> std::wstring CTokenEx<TokenEnd>::Scan(const std::wstring& text, std::size_t position);
template <> std::wstring CTokenEx<TokenLineBreak>::Scan(const std::wstring& text, std::size_t position);
template <> std::wstring CTokenEx<TokenBlank>::Scan(const std::wstring& text, std::size_t position);
template <> std::wstring CTokenEx<TokenLineComment>::Scan(const std::wstring& text, std::size_t position);
template <> std::wstring CTokenEx<TokenQuoted>::Scan(const std::wstring& text, std::size_t position);
template <> std::wstring CTokenEx<TokenLongString>::Scan(const std::wstring& text, std::size_t position);
template <> std::wstring CTokenEx<TokenOther>::Scan(const std::wstring& text, std::size_t position);

// The token that starts at the position; the position moves past its characters. Every kind but
// TokenEnd covers at least one character.
std::unique_ptr<CToken> NextToken(const std::wstring& text, std::size_t& position);

} // namespace imagemill
