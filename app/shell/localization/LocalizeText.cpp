#include "localization/LocalizeText.h"

#include "localization/Localize.h"

// Replaces the text by its translation when the translation is shorter than 255 characters.
void LocalizeText(std::wstring& text)
{
    std::wstring translated;
    if (Localize::Instance()->GetLocalizedString(text, translated) && translated.size() < 255)
        text = translated;
}
