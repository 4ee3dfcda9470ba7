// The localization manager: texts in the user's language, looked up by their English text.
#pragma once

#include <string>

class Localize {
public:
    // The process-wide localization manager, created on first call.
    static Localize* Instance();

    // The translation of an English key text; false when there is none (no language is loaded yet).
    bool GetString(const std::wstring& key, std::wstring& text);
};
