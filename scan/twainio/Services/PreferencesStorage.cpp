// Integers of Debug.ini through the suite's INI reader.
#include "Services/PreferencesStorage.h"

#include "common/IniFile.h"
#include "imagemill/IniSwitch.h"
#include "plat/text.h"

// The key's integer as the profile reader gives it; an absent key leaves *value as it was.
bool PreferencesStorage::ReadInt(const char* section, const char* key, int* value)
{
    if (m_path.empty()) {
        m_lastError = 13; // ERROR_INVALID_DATA
        return false;
    }
    if (!section || !key || !value) {
        m_lastError = 87; // ERROR_INVALID_PARAMETER
        return false;
    }
    IniFile ini(plat::fromUtf8(m_path));
    const std::wstring text = ini.GetValue(plat::fromUtf8(section), plat::fromUtf8(key));
    if (text.empty())
        return false;
    *value = imagemill::profileInt(text);
    m_lastError = 0;
    return true;
}
