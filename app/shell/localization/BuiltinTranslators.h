// The translators the localization manager can be configured with, by lower-case type.
#pragma once

#include <map>
#include <string>

#include "localization/TranslatorFactory.h"

// The makers of "commonlocalize", "google" and "xmlmap".
std::map<std::wstring, TranslatorFactory::Maker> BuiltinTranslators();
