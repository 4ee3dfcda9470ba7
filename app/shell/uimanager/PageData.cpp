#include "uimanager/PageData.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "common/StringUtil.h"
#include "plat/text.h"

namespace {

// Control ids whose events carry credentials.
constexpr const wchar_t* kCredentialIds[] = {
    L"pcscansettings.actcred",
    L"pcfaxsettings.actcred",
    L"alertsettings.smtp",
    L"userpreferences.accountingcredential",
    L"userpreferences.advancedcredential",
};
// Parts of element names that speak of a secret.
constexpr const wchar_t* kSecretWords[] = {L"password", L"passwd", L"pwd",  L"pin",
                                           L"secret",   L"cred",   L"token"};

using plat::toLowerAscii;

// Whether an element name speaks of a secret.
bool secretName(const std::wstring& name)
{
    for (const wchar_t* w : kSecretWords)
        if (name.find(w) != std::wstring::npos)
            return true;
    return false;
}

} // namespace

namespace PageData {

// The lower-cased name.
std::wstring KeyOf(const wchar_t* name)
{
    return toLowerAscii(name != nullptr ? name : L"");
}

// The text before the first ".".
std::wstring ScreenOf(const wchar_t* controlId)
{
    std::wstring id = controlId != nullptr ? controlId : L"";
    return id.substr(0, id.find(L'.'));
}

// The text, or the empty one.
const wchar_t* OrEmpty(const wchar_t* text)
{
    return text != nullptr ? text : L"";
}

// Copies at most size - 1 characters and the terminating zero.
void CopyInto(wchar_t* buffer, std::size_t size, const std::wstring& text)
{
    if (buffer == nullptr || size == 0)
        return;
    std::size_t n = std::min(text.size(), size - 1);
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// A credential control id, or any element (or attribute) name with a secret word.
bool MayHoldSecret(const std::wstring& controlId, const std::wstring& data)
{
    std::wstring id = toLowerAscii(controlId);
    for (const wchar_t* c : kCredentialIds)
        if (id == c)
            return true;
    std::wstring text = toLowerAscii(data);
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool start = text[i] == L'<' || text[i] == L' ' || text[i] == L'&';
        if (!start)
            continue;
        std::size_t j = i + 1;
        if (j < text.size() && text[j] == L'/')
            ++j;
        std::size_t b = j;
        while (j < text.size() &&
               (std::iswalnum(text[j]) || text[j] == L'_' || text[j] == L'-' || text[j] == L':'))
            ++j;
        if (j > b && secretName(text.substr(b, j - b)))
            return true;
    }
    return false;
}

// Splits "^[a]^^[b]^" into its items.
std::vector<std::wstring> TagItems(const std::wstring& list)
{
    std::vector<std::wstring> items;
    std::wstring run = list;
    for (std::wstring item; StringUtil::NextTagItem(run, item);)
        items.push_back(item);
    return items;
}

} // namespace PageData
