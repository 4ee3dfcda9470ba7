// Feeds any text to the script tokenizer and to template preprocessing.
#include "CScriptTemplate.h"
#include "CToken.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>

// Tokens must cover the text exactly, each but the end at least one character; preprocessing ends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::wstring text(data, data + size);
    std::wstring joined;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t before = position;
        std::unique_ptr<imagemill::CToken> token = imagemill::NextToken(text, position);
        if (position <= before || token->GetKind() == imagemill::TokenEnd)
            std::abort();
        joined += token->Text();
    }
    if (joined != text)
        std::abort();

    imagemill::CScriptTemplate t;
    std::wistringstream in(text);
    t.LoadStream(in);
    t.SetValue(L"${A}", L"[${A}]");
    t.SetValue(L"${B}", L"--@@completion X\n${A}");
    t.SetString(L"${C}", text.substr(0, 16));
    t.Preprocess();
    (void)t.GetCompletionStrings();
    return 0;
}
