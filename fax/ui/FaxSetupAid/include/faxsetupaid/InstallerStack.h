// The installer's plug-in calls: the string stack it hands over (items of UTF-16 text, each holding
// up to the call's string size in characters, allocated with malloc and freed by whoever pops them),
// its variables (the string size in characters each, in the installer's order) and the call itself.
#pragma once

#include <cstddef>
#include <string>

namespace faxsetupaid {

struct StackItem {
    StackItem* next;
    char16_t text[1]; // string size characters in truth
};

// The call every plug-in export receives; the last argument is not read.
using PluginCall = void (*)(void* window, int stringSize, char16_t* variables, StackItem** stackTop, void* extra);

// The installer's variable that holds the folder of the installer program.
inline constexpr int kExeDirVariable = 23;

// The context of the last plug-in call: popping and reading variables work on it.
struct InstallerContext {
    void* window = nullptr;
    int stringSize = 0;
    char16_t* variables = nullptr;
    StackItem** stackTop = nullptr;
};
InstallerContext& installerContext();
void storeInstallerContext(void* window, int stringSize, char16_t* variables, StackItem** stackTop);

// Pops the top item into a text of at most `capacity` - 1 characters (empty when the stack is empty);
// false when there was nothing to pop.
bool popString(std::u16string& out, std::size_t capacity);
// Pops the top item as an integer: decimal with an optional sign, hexadecimal after "0x", octal after
// a leading "0"; reading stops at the first other character. 0 when the stack is empty.
int popInt();
// A variable of the context: empty when there is none or the number is out of range.
std::u16string variable(int number);

// The integer of a text as popInt reads it.
int textToInt(std::u16string_view text);

// For a caller that builds a stack: pushes a copy of the text (cut to the string size) on top.
void pushString(StackItem** stackTop, std::u16string_view text, int stringSize);
// Frees every item left on the stack.
void freeStack(StackItem** stackTop);

} // namespace faxsetupaid
