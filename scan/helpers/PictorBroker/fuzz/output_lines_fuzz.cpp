// Feeds arbitrary engine output through the line splitting, the line classification and the
// progress model, as the output reader does.
#include "OutputLines.h"
#include "ProgressStack.h"

#include "frame/Utf8Stream.h"

#include <cstddef>
#include <cstdint>

// The output decoded in pieces; every complete line classified, "@" lines through the model.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    scanframe::Utf8Stream decoder;
    std::wstring text;
    std::size_t step = size ? data[0] % 32 + 1 : 1;
    for (std::size_t at = 0; at < size; at += step)
        text += decoder.decode(
            std::string_view(reinterpret_cast<const char*>(data) + at, std::min(step, size - at)));
    ProgressStack stack;
    std::vector<std::wstring> completions{L"Save", L""}, messages{L"Note"}, progress{L"Scan", L"Acquire"};
    for (const OutputLines::Line& line : OutputLines::split(text)) {
        OutputLines::Match m = OutputLines::classify(line.text, completions, messages, progress);
        std::wstring message;
        int n = 0;
        if (m.kind == OutputLines::Kind::marker) {
            auto effect = stack.HandleMarkerLine(line.text);
            if (effect.addPrefix)
                progress.push_back(*effect.addPrefix);
        } else if (m.kind == OutputLines::Kind::progress) {
            (void)stack.PercentOfLine(line.text);
            (void)OutputLines::previewNumber(line.text, n);
        } else if (m.kind == OutputLines::Kind::message)
            (void)OutputLines::messageText(line.text, message);
        if (line.text.empty() || line.end > text.size())
            __builtin_trap();
    }
    return 0;
}
