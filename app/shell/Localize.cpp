#include "Localize.h"

#include "common/Singleton.h"

// The process-wide localization manager, created on first call.
Localize* Localize::Instance()
{
    return Singleton<Localize>::Instance();
}

// The translation of an English key text; false when there is none.
bool Localize::GetString(const std::wstring& key, std::wstring& text)
{
    (void)key;
    (void)text;
    return false;
}
