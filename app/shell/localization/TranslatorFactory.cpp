#include "localization/TranslatorFactory.h"

#include <map>
#include <mutex>

#include "common/StringUtil.h"
#include "localization/BuiltinTranslators.h"

namespace {

// The makers by lower-cased type, under their lock.
struct Makers {
    std::mutex lock{};
    std::map<std::wstring, TranslatorFactory::Maker> byType;
};

// The process-wide makers, the built-in translators filed first.
Makers& makers()
{
    static Makers m{.byType = BuiltinTranslators()};
    return m;
}

// The type as the makers are keyed.
std::wstring keyOf(std::wstring type)
{
    StringUtil::ToLower(type);
    return type;
}

} // namespace

// Files or removes the maker of a type.
void TranslatorFactory::Register(const std::wstring& type, Maker maker)
{
    Makers& m = makers();
    std::lock_guard<std::mutex> hold(m.lock);
    if (maker)
        m.byType[keyOf(type)] = std::move(maker);
    else
        m.byType.erase(keyOf(type));
}

// Runs the maker filed under the type.
std::unique_ptr<ITranslator> TranslatorFactory::Create(const std::wstring& type)
{
    Maker maker;
    {
        Makers& m = makers();
        std::lock_guard<std::mutex> hold(m.lock);
        auto it = m.byType.find(keyOf(type));
        if (it == m.byType.end())
            return nullptr;
        maker = it->second;
    }
    return maker();
}
