// The application string module: the XML store "Strings/App/<locale>.xml", whose "string" elements
// under "strings" carry the English text in "en" and its translation in "local".
#pragma once

#include "ILocModule.h"

#include <functional>

class AppLocModule : public ILocModule {
public:
    AppLocModule();

    // The "string" elements of a store file's text in document order, as (en, local) pairs; missing
    // attributes read as empty. Nothing for a text that does not parse.
    static void ReadStore(const std::wstring& source, bool isFile,
                          const std::function<bool(const std::wstring& en, const std::wstring& local)>& each);

protected:
    std::wstring FileName(const std::wstring& locale) const override;
    void InitializeStringCache() override;
    bool getStringFromCache(const std::wstring& enStr, std::wstring& out) override;
    bool getStringFromFile(const std::wstring& localeId, const std::wstring& enStr,
                           std::wstring& out) override;
};
