#include "AppLocModule.h"

#include "LocText.h"

#include "common/MsXmlWrapper.h"
#include "plat/text.h"
#include "plat/xml.h"

// Module 1, "App", in "Strings/App".
AppLocModule::AppLocModule() : ILocModule(L"App", 1, L"App") {}

// "<locale>.xml".
std::wstring AppLocModule::FileName(const std::wstring& locale) const
{
    return locale + L".xml";
}

// Walks "//strings/string" until the callback answers false.
void AppLocModule::ReadStore(const std::wstring& source, bool isFile,
                             const std::function<bool(const std::wstring&, const std::wstring&)>& each)
{
    MsXmlWrapper store(source, isFile);
    if (!store.IsLoaded())
        return;
    for (xmlNode* element : plat::xml::selectAll(store.GetDocument().get(), "//strings/string"))
        if (!each(plat::fromUtf8(plat::xml::attributeOr(element, "en")),
                  plat::fromUtf8(plat::xml::attributeOr(element, "local"))))
            return;
}

// Every element in document order; a later key replaces an earlier one.
void AppLocModule::InitializeStringCache()
{
    if (file_.empty())
        return;
    ReadStore(plat::fromUtf8(file_.string()), true,
              [this](const std::wstring& en, const std::wstring& local) {
                  cache_[LocText::NormaliseKey(en)] = local;
                  return true;
              });
}

// Any locale, "EN" included, is looked up in its file.
bool AppLocModule::getStringFromCache(const std::wstring& enStr, std::wstring& out)
{
    return FromCache(enStr, out);
}

// The first element whose English text equals the text with A-Z folded; blanks count.
bool AppLocModule::getStringFromFile(const std::wstring& localeId, const std::wstring& enStr,
                                     std::wstring& out)
{
    const std::filesystem::path file = StoreFile(localeId);
    if (file.empty())
        return false;
    bool found = false;
    ReadStore(plat::fromUtf8(file.string()), true, [&](const std::wstring& en, const std::wstring& local) {
        if (!plat::equalsNoCaseAscii(en, enStr))
            return true;
        out = local;
        found = true;
        return false;
    });
    return found;
}
