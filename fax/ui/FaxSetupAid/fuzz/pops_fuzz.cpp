// The installer's string stack and variables built from arbitrary bytes, popped as the plug-in
// calls pop them.
#include "faxsetupaid/InstallerStack.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first byte sets the string size; the rest are items split at zero characters.
    const int stringSize = 1 + data[0] % 300;
    std::u16string all((size - 1) / 2, u'\0');
    std::memcpy(all.data(), data + 1, all.size() * sizeof(char16_t));
    std::vector<char16_t> variables(static_cast<std::size_t>(stringSize) * 24, u'x');
    std::memcpy(variables.data(), all.data(), std::min(all.size(), variables.size()) * sizeof(char16_t));
    faxsetupaid::StackItem* top = nullptr;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= all.size(); ++i)
        if (i == all.size() || all[i] == u'\0') {
            faxsetupaid::pushString(&top, std::u16string_view(all).substr(start, i - start), stringSize);
            start = i + 1;
        }
    faxsetupaid::storeInstallerContext(nullptr, stringSize, variables.data(), &top);
    if (faxsetupaid::variable(faxsetupaid::kExeDirVariable).size() > static_cast<std::size_t>(stringSize))
        __builtin_trap();
    std::u16string text;
    for (int round = 0; top != nullptr; ++round) {
        if (round % 2 == 0) {
            faxsetupaid::popInt();
        } else {
            faxsetupaid::popString(text, 260);
            if (text.size() > 259)
                __builtin_trap();
        }
    }
    if (faxsetupaid::popString(text, 260) || !text.empty() || faxsetupaid::popInt() != 0)
        __builtin_trap();
    faxsetupaid::storeInstallerContext(nullptr, 0, nullptr, nullptr);
    return 0;
}
