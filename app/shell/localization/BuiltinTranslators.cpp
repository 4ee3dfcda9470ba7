#include "localization/BuiltinTranslators.h"

#include "localization/CommonLocalize.h"
#include "localization/GoogleTranslator.h"
#include "localization/XmlMapTranslator.h"

// One maker per built-in type.
std::map<std::wstring, TranslatorFactory::Maker> BuiltinTranslators()
{
    return {
        {L"commonlocalize", [] { return std::make_unique<CommonLocalize>(); }},
        {L"google", [] { return std::make_unique<GoogleTranslator>(); }},
        {L"xmlmap", [] { return std::make_unique<XmlMapTranslator>(); }},
    };
}
