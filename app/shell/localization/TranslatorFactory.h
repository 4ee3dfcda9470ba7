// Makes the localization manager's translator from the type the configuration names.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "localization/ITranslator.h"

class TranslatorFactory {
public:
    using Maker = std::function<std::unique_ptr<ITranslator>()>;

    // Files a maker under the type, compared without regard to case; an empty maker removes it.
    static void Register(const std::wstring& type, Maker maker);
    // A new translator of the type; null when none is filed under it.
    static std::unique_ptr<ITranslator> Create(const std::wstring& type);
};
