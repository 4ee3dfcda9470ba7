// Named values an action carries for its macros, and the expansion of the macros written "^[" name
// "]^" in configuration texts: device values of the selected device, or a file or folder the user
// picks.
#pragma once

#include <functional>
#include <map>
#include <string>

class MacroParams {
public:
    // Adds every element of a text made of elements ("<filter>...</filter>...") to the values.
    void Parse(const std::wstring& text);
    // The text with every macro replaced; values are not expanded again.
    std::wstring Expand(const std::wstring& text) const;
    // Expands a registry key path; false when a macro's value holds "\" or "..", which would move
    // the path to another key.
    bool ExpandKeyPath(const std::wstring& text, std::wstring& out) const;
    // The value of one macro; a name that is no macro gives the macro text back.
    std::wstring EvaluateMacro(const std::wstring& macro, const std::wstring& name) const;

    const std::map<std::wstring, std::wstring>& Values() const { return values_; }

    // The macro delimiters.
    static const std::wstring kOpen;
    static const std::wstring kClose;

private:
    // Expands the text; a value that `accept` refuses ends the expansion with false.
    bool ExpandChecked(const std::wstring& text, std::wstring& out,
                       const std::function<bool(const std::wstring&)>& accept) const;
    // Asks the UI manager for the dialog; its text when confirmed, else empty.
    static std::wstring PickPath(const wchar_t* dialogId, const std::wstring& dialogData);

    std::map<std::wstring, std::wstring> values_;
};
