// A string module: finds the translation of an English text in one string store under the suite's
// per-user data folder ("Strings" and the module's own folder). The modules share this state and
// lookup pattern and differ in their store's file name and format.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

class ILocModule {
public:
    using StringMap = std::map<std::wstring, std::wstring>;

    virtual ~ILocModule();
    ILocModule(const ILocModule&) = delete;
    ILocModule& operator=(const ILocModule&) = delete;

    // Resets the module and takes the locale and the cache switch; no fallback afterwards.
    virtual void Initialize(const std::wstring& localeId, bool cache);
    // Switches the recording of untranslated texts.
    virtual void SetCollectMissing(bool on);
    // The translation for a given locale; the cache serves only the module's own locale.
    virtual bool GetLocalizedString(const std::wstring& localeId, const std::wstring& enStr,
                                    std::wstring& out);
    // The translation for the module's own locale.
    virtual bool GetLocalizedString(const std::wstring& enStr, std::wstring& out);
    // The module asked when this one has no translation.
    virtual ILocModule* GetNextModule() const;
    virtual void SetNextModule(ILocModule* next);
    // Drops a loaded cache and the record of untranslated texts (the written count stays).
    virtual void Reset();
    // 1 (APP), 2 (SM) or 4 (PSU).
    virtual int GetModuleId() const;
    // The first code whose store file exists, else the second's, else "EN". Reads only the folder.
    virtual std::wstring PickLanguage(const std::wstring& first, const std::wstring& second) const;

    // "App", "SM" or "PSU".
    const std::wstring& GetName() const { return name_; }
    // The English texts recorded without a translation, and how many were last written out.
    const StringMap& GetRecord() const { return record_; }
    std::size_t GetWrittenCount() const { return written_; }
    void SetWrittenCount(std::size_t count) { written_ = count; }
    // The store's folder; empty when the suite has no data folder.
    const std::filesystem::path& GetFolder() const { return folder_; }

protected:
    // Names the module and its store folder below the data folder's "Strings".
    ILocModule(std::wstring name, int moduleId, std::wstring_view subFolder);

    // The store file's name for a locale.
    virtual std::wstring FileName(const std::wstring& locale) const = 0;
    // Fills the cache from the module's own file.
    virtual void InitializeStringCache() = 0;
    // A lookup in the cache, filling it first when needed.
    virtual bool getStringFromCache(const std::wstring& enStr, std::wstring& out) = 0;
    // A lookup read from the locale's file for this one text.
    virtual bool getStringFromFile(const std::wstring& localeId, const std::wstring& enStr,
                                   std::wstring& out) = 0;

    // The store file of a locale; empty when there is no folder or the locale names no plain file.
    std::filesystem::path StoreFile(const std::wstring& locale) const;
    // Fills the cache once after each Initialize: emptied and marked loaded first.
    void EnsureCache();
    // The cached translation of the text's key, the cache filled first; false, out untouched, when
    // the key is not there.
    bool FromCache(const std::wstring& enStr, std::wstring& out);
    // Whether the locale is "EN" in any case.
    bool IsEnglish() const;

    std::wstring locale_;
    bool cacheOn_ = true;
    std::filesystem::path file_;
    StringMap cache_;

private:
    // After a miss: the fallback's answer, and the text recorded when recording is on.
    template <class Ask> bool Missed(const std::wstring& enStr, std::wstring& out, Ask ask);

    std::wstring name_;
    int moduleId_;
    std::filesystem::path folder_;
    ILocModule* next_ = nullptr;
    bool recording_ = false;
    bool cacheLoaded_ = false;
    std::wstring lookupKey_; // FromCache's key, its room used again by the next lookup
    StringMap record_;
    std::size_t written_ = 0;
};
