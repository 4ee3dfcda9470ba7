// The fax programs' texts in the user's language: each module carries its English strings in its own
// string table and replaces them with those of a language file beside it, "<base>.<code>.xml" (the
// module's file name without its extension and without a "64" before it; "<base>.xml" for English).
// The file's root is `resources`, with `strings/string[@id]`, `dlg[@id]` holding `caption` and
// `string[@id]`, and `menu[@id]` nested to any depth holding `string[@id]`.
//
// The user's languages, in order: those of the UI-language module ORVELMUIDLL.so when it lies beside
// the module, else those of LANGUAGE and of the locale (LC_ALL, LC_MESSAGES, LANG); then the default
// form of each one's primary language; then English (0x0409).
#pragma once

#include "faxcommon/DomParser.h"
#include <plat/path.h>

#include <plat/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace faxloc {

using LANGID = WORD;

inline constexpr LANGID kEnglishUS = 0x0409;
inline constexpr std::size_t kMaxPathChars = 260;

inline WORD PrimaryLanguage(LANGID id)
{
    return id & 0x3FF;
}
inline WORD SubLanguage(LANGID id)
{
    return id >> 10;
}

// An ordered list of languages without duplicates.
class PreferredLanguages {
public:
    // Adds the language unless it is 0 or already there.
    void Add(LANGID id);
    // Adds each non-zero number of a list of zero-ended hexadecimal texts ended by an empty one.
    void AddLangIdsFromHexList(const wchar_t* list, std::size_t capacity);
    const std::vector<LANGID>& Ids() const { return ids_; }
    bool Empty() const { return ids_.empty(); }

private:
    std::vector<LANGID> ids_;
};

// The language of a locale name ("de_AT.UTF-8@euro", "pt_BR", "ja"); 0 for "C", "POSIX" and what
// it does not know. A territory it does not know gives the language's default form.
LANGID LangIdFromLocaleName(std::string_view name);
// The language of the locale's messages: the first of LC_ALL, LC_MESSAGES and LANG that is set; 0
// when none is or its name is not known.
LANGID LocaleMessagesLanguage();
// The languages of the UI-language module in the folder (none when it is missing, lacks both exports
// or answers nothing).
void AddHelperUILanguages(PreferredLanguages& list, const std::filesystem::path& folder);
// The languages of LANGUAGE (each of its ":"-separated names), then of the locale.
void AddSystemUILanguages(PreferredLanguages& list);
// The whole list for a module in the folder.
void CollectPreferredUILanguages(PreferredLanguages& list, const std::filesystem::path& moduleFolder);

// "de", "zh-cn", ...; empty for English; "neutral" for a language without a code of its own.
std::wstring LanguageCodeFromLangId(LANGID id);

// The module's base name: its file name without the extension and a "64" directly before it.
std::wstring ModuleBaseName(const std::filesystem::path& module);
// folder "/" base "." code extension; without the dot and code for English. Cut at 260 characters.
std::wstring BuildLanguageFilePath(LANGID id, const std::wstring& folder, const std::wstring& baseName,
                                   const std::wstring& extension);
// The module's language file in the folder (the module's own folder when empty).
std::wstring FindLanguageFile(LANGID id, const std::filesystem::path& module,
                              const std::wstring& folder = {});
// BuildLanguageFilePath with the file name split at its extension; the module's folder when the
// folder is empty.
std::wstring BuildLocalizedFilePath(LANGID id, const std::filesystem::path& module,
                                    const std::wstring& folder, const std::wstring& fileName);
// The file of the fax programs' folder (the module's own) in that language.
std::wstring BuildDriverFolderFilePath(LANGID id, const std::filesystem::path& module,
                                       const std::wstring& fileName);
// The first existing BuildDriverFolderFilePath over the user's languages; empty when none exists.
std::wstring FindDriverFolderFile(const std::filesystem::path& module, const std::wstring& fileName);
// The cover-page style file: "<folder>/<base>.<code>.xml" for the language, its default form, its
// primary language alone, 1033 and 1024 (the base name alone), the first that exists, else the last.
std::wstring FindLocalizedXmlFile(LANGID id, const std::wstring& folder, const std::wstring& baseName);

// One loaded language file and its lookups.
class CLocalizerHelperAbs {
public:
    CLocalizerHelperAbs() = default;
    virtual ~CLocalizerHelperAbs() = default;
    CLocalizerHelperAbs(const CLocalizerHelperAbs&) = delete;
    CLocalizerHelperAbs& operator=(const CLocalizerHelperAbs&) = delete;

    // Drops what is loaded and loads the file; the loaded flag is the result.
    bool Load(const std::wstring& path);
    void Unload();
    bool IsLoaded() const { return loaded_; }
    const std::wstring& LoadedPath() const { return dom_.Path(); }

    // A string-table entry: true and its text when found; false with the default when missing;
    // false with `out` untouched when nothing is loaded.
    bool GetString(int id, std::wstring& out, const std::wstring& defaultText) const;
    // A dialog's caption (control 0) or control text, as GetString.
    bool GetDialogString(int dialogId, int controlId, std::wstring& out,
                         const std::wstring& defaultText) const;
    // A menu's or popup's caption (command 0) or a command's text under the dotted path ("108.Filter"):
    // false with `out` emptied when missing, untouched when nothing is loaded.
    bool GetMenuString(const std::wstring& menuPath, int commandId, std::wstring& out) const;

private:
    bool lookUp(const faxxml::CDomNode& node, std::wstring& out, const std::wstring& defaultText) const;

    bool loaded_ = false;
    mutable faxxml::CDomParser dom_;
};

// The file choice of the fax programs: the module's language file beside it.
struct PFileSelector_DotNet {
    static std::wstring File(LANGID id, const std::filesystem::path& module)
    {
        return FindLanguageFile(id, module);
    }
};

// A localiser bound to a module and a file choice.
template <class FileSelector> class CLocalizerHelperT : public CLocalizerHelperAbs {
public:
    explicit CLocalizerHelperT(std::filesystem::path module = {}) : module_(std::move(module)) {}
    void SetModule(std::filesystem::path module) { module_ = std::move(module); }
    const std::filesystem::path& Module() const { return module_; }

    // The files tried for the user's languages, in order: up to and with English's, which ends the
    // search whether or not it exists.
    std::vector<std::wstring> CandidateFiles() const
    {
        PreferredLanguages list;
        CollectPreferredUILanguages(list, module_.parent_path());
        std::vector<std::wstring> files;
        for (LANGID id : list.Ids()) {
            files.push_back(FileSelector::File(id, module_));
            if (PrimaryLanguage(id) == 0x09)
                break;
        }
        return files;
    }
    // Loads the first candidate that exists and loads; true when one did.
    bool LoadForPreferredLanguages()
    {
        for (const std::wstring& file : CandidateFiles())
            if (std::filesystem::is_regular_file(plat::toPath(file)) && Load(file))
                return true;
        return false;
    }

private:
    std::filesystem::path module_;
};

using ModuleLocalizerType = CLocalizerHelperT<PFileSelector_DotNet>;

// The module's one localiser, bound to the module (program or library) that links this code; it
// starts unloaded.
ModuleLocalizerType& ModuleLocalizer();
// The module that links this code.
std::filesystem::path ThisModule();

// One entry of a module's built-in English string table.
struct StringEntry {
    int id;
    const wchar_t* text;
};
// Adds a table to the module's string tables, searched in the order they were added. The table
// must outlive every lookup.
void RegisterStringTable(const StringEntry* table, std::size_t count);
template <std::size_t N> void RegisterStringTable(const StringEntry (&table)[N])
{
    RegisterStringTable(table, N);
}
// The built-in text of an id: false when no table has it.
bool LoadResourceString(int id, std::wstring& out);

// A printf-style format of wide texts: %s takes a text, %c a character, %d %i %u %x %X (with flags,
// width and precision) a number, %% a percent sign. A conversion that does not fit its argument,
// or has none, is written as it stands: a translated format can never read what was not passed.
namespace detail {
struct FormatArg {
    enum Kind { Text, Signed, Unsigned } kind;
    std::wstring text;
    long long number = 0;
};
inline FormatArg formatArg(const std::wstring& s)
{
    return {FormatArg::Text, s, 0};
}
inline FormatArg formatArg(std::wstring_view s)
{
    return {FormatArg::Text, std::wstring(s), 0};
}
inline FormatArg formatArg(const wchar_t* s)
{
    return {FormatArg::Text, s ? s : L"", 0};
}
template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
FormatArg formatArg(T v)
{
    if constexpr (std::is_signed_v<T>)
        return {FormatArg::Signed, {}, static_cast<long long>(v)};
    else
        return {FormatArg::Unsigned, {}, static_cast<long long>(static_cast<unsigned long long>(v))};
}
std::wstring format(std::wstring_view pattern, const std::vector<FormatArg>& args);
} // namespace detail

template <class... Args> std::wstring FormatText(std::wstring_view pattern, const Args&... args)
{
    return detail::format(pattern, {detail::formatArg(args)...});
}

// A text of the module's string table in the user's language.
class CLocalizedString {
public:
    // Reads the given localiser (the module's by default); its own stays unloaded.
    explicit CLocalizedString(const CLocalizerHelperAbs* localizer = &ModuleLocalizer())
        : localizer_(localizer)
    {
    }
    // Reads its own localiser, loaded at once for the user's languages of the module.
    struct OwnLocalizer {};
    CLocalizedString(OwnLocalizer, const std::filesystem::path& module = ThisModule());
    ~CLocalizedString();
    CLocalizedString(const CLocalizedString&) = delete;
    CLocalizedString& operator=(const CLocalizedString&) = delete;

    // The built-in text of the id, replaced by the language file's: true when either had it.
    bool Load(int id);
    // Replaces the text by the formatted one.
    template <class... Args> void Format(std::wstring_view pattern, const Args&... args)
    {
        text_ = FormatText(pattern, args...);
    }
    const std::wstring& Text() const { return text_; }
    operator const std::wstring&() const { return text_; }

private:
    std::wstring text_;
    ModuleLocalizerType own_;
    const CLocalizerHelperAbs* localizer_;
};

} // namespace faxloc
