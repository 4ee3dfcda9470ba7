// Expands every "^[name]^" of a text through a provider.
#pragma once

#include <string>

#include "tray/IMacroDataProvider.h"

class MacroExpander {
public:
    explicit MacroExpander(IMacroDataProvider& provider) : provider_(provider) {}

    // The text with each marker replaced; a marker without its end takes the rest of the text.
    std::wstring Expand(const std::wstring& text);

private:
    IMacroDataProvider& provider_;
    const std::wstring open_ = L"^[";
    const std::wstring close_ = L"]^";
};
