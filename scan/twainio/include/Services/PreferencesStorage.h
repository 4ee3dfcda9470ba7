// Integers of the settings file Debug.ini (private-profile format).
#pragma once

#include <string>

class PreferencesStorage {
public:
    explicit PreferencesStorage(std::string path) : m_path(std::move(path)) {}
    // The key's integer into *value; false with *value untouched when the key is absent. Last error
    // 13 without a path, 87 without a section, key or value.
    bool ReadInt(const char* section, const char* key, int* value);
    int lastError() const { return m_lastError; }

private:
    std::string m_path;
    int m_lastError = 0;
};
