// The installer's string stack and variables, as the plug-in calls hand them over.
#include "faxsetupaid/InstallerStack.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace faxsetupaid {

InstallerContext& installerContext()
{
    static InstallerContext context;
    return context;
}

void storeInstallerContext(void* window, int stringSize, char16_t* variables, StackItem** stackTop)
{
    installerContext() = InstallerContext{window, stringSize, variables, stackTop};
}

namespace {

// The item's text, read no further than the string size.
std::u16string_view itemText(const StackItem* item, int stringSize)
{
    const std::size_t limit = stringSize > 0 ? static_cast<std::size_t>(stringSize) : 1;
    std::size_t n = 0;
    while (n < limit && item->text[n] != u'\0')
        ++n;
    return {item->text, n};
}

// Takes the top item off the context's stack; null when it is empty.
StackItem* takeTop()
{
    InstallerContext& c = installerContext();
    if (c.stackTop == nullptr || *c.stackTop == nullptr)
        return nullptr;
    StackItem* top = *c.stackTop;
    *c.stackTop = top->next;
    return top;
}

} // namespace

bool popString(std::u16string& out, std::size_t capacity)
{
    out.clear();
    StackItem* top = takeTop();
    if (top == nullptr)
        return false;
    const std::u16string_view text = itemText(top, installerContext().stringSize);
    if (capacity > 0)
        out.assign(text.substr(0, capacity - 1));
    std::free(top);
    return true;
}

int textToInt(std::u16string_view s)
{
    unsigned value = 0;
    std::size_t i = 0;
    if (s.size() >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        for (i = 2; i < s.size(); ++i) {
            const char16_t c = s[i];
            unsigned digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                break;
            value = value * 16 + digit;
        }
        return static_cast<int>(value);
    }
    if (s.size() >= 2 && s[0] == u'0' && s[1] >= u'0' && s[1] <= u'7') {
        for (i = 1; i < s.size() && s[i] >= u'0' && s[i] <= u'7'; ++i)
            value = value * 8 + (s[i] - u'0');
        return static_cast<int>(value);
    }
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
        value = value * 10 + (s[i] - u'0');
    return static_cast<int>(negative ? 0u - value : value);
}

int popInt()
{
    std::u16string text;
    popString(text, installerContext().stringSize > 0 ? static_cast<std::size_t>(installerContext().stringSize) : 1);
    return textToInt(text);
}

std::u16string variable(int number)
{
    const InstallerContext& c = installerContext();
    if (c.variables == nullptr || c.stringSize <= 0 || number < 0 || number > kExeDirVariable)
        return {};
    const char16_t* v = c.variables + static_cast<std::size_t>(number) * static_cast<std::size_t>(c.stringSize);
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(c.stringSize) && v[n] != u'\0')
        ++n;
    return {v, n};
}

void pushString(StackItem** stackTop, std::u16string_view text, int stringSize)
{
    const std::size_t size = stringSize > 0 ? static_cast<std::size_t>(stringSize) : 1;
    auto* item = static_cast<StackItem*>(std::calloc(1, sizeof(StackItem) + size * sizeof(char16_t)));
    if (item == nullptr)
        throw std::bad_alloc();
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(item->text, text.data(), n * sizeof(char16_t));
    item->next = *stackTop;
    *stackTop = item;
}

void freeStack(StackItem** stackTop)
{
    while (*stackTop != nullptr) {
        StackItem* next = (*stackTop)->next;
        std::free(*stackTop);
        *stackTop = next;
    }
}

} // namespace faxsetupaid
