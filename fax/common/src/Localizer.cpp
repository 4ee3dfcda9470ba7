// The fax programs' language files, the user's languages and the module's string tables.
#include "faxcommon/Localizer.h"
#include "plat/path.h"

#include <plat/folders.h>
#include <plat/library.h>
#include <plat/text.h>

#include <cstdlib>
#include <cwchar>
#include <mutex>

namespace faxloc {
namespace {

// An object of this module: its address names the module that links this code.
const char kModuleAnchor = 0;

constexpr std::size_t kHelperListChars = 2048;
constexpr unsigned long kMuiLanguageId = 4;
constexpr int kMaxFormatWidth = 1024;

struct Primary {
    const char* language;
    WORD primary;
};
// The primary languages by their ISO 639 codes.
constexpr Primary kPrimaries[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14},
    {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B},
    {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"id", 0x21}, {"uk", 0x22}, {"sl", 0x24},
    {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"vi", 0x2A}, {"eu", 0x2D}, {"hi", 0x39}, {"ms", 0x3E},
};

struct Territory {
    const char* language;
    const char* territory;
    WORD sub;
};
// The territories whose form of a language is not its default one (sublanguage 1).
constexpr Territory kTerritories[] = {
    {"zh", "CN", 2}, {"zh", "HK", 3}, {"zh", "SG", 4}, {"zh", "MO", 5}, {"de", "CH", 2},
    {"de", "AT", 3}, {"de", "LU", 4}, {"de", "LI", 5}, {"en", "GB", 2}, {"en", "AU", 3},
    {"en", "CA", 4}, {"en", "NZ", 5}, {"en", "IE", 6}, {"en", "ZA", 7}, {"es", "MX", 2},
    {"es", "ES", 3}, {"fr", "BE", 2}, {"fr", "CA", 3}, {"fr", "CH", 4}, {"fr", "LU", 5},
    {"it", "CH", 2}, {"nl", "BE", 2}, {"pt", "PT", 2}, {"sv", "FI", 2}, {"nn", "NO", 2},
};

std::wstring cut(std::wstring path)
{
    if (path.size() > kMaxPathChars)
        path.resize(kMaxPathChars);
    return path;
}

std::wstring folderOf(const std::filesystem::path& module, const std::wstring& folder)
{
    return folder.empty() ? plat::fromUtf8(module.parent_path().string()) : folder;
}

// The module's string tables.
struct StringTables {
    std::mutex lock;
    std::vector<std::pair<const StringEntry*, std::size_t>> tables;
};
StringTables& stringTables()
{
    static StringTables tables;
    return tables;
}

} // namespace

void PreferredLanguages::Add(LANGID id)
{
    if (id == 0)
        return;
    for (LANGID have : ids_)
        if (have == id)
            return;
    ids_.push_back(id);
}

void PreferredLanguages::AddLangIdsFromHexList(const wchar_t* list, std::size_t capacity)
{
    std::size_t at = 0;
    while (list && at < capacity && list[at] != L'\0') {
        std::size_t end = at;
        while (end < capacity && list[end] != L'\0')
            ++end;
        std::wstring text = L"0x" + std::wstring(list + at, end - at);
        text.resize(std::min<std::size_t>(text.size(), 9));
        const unsigned long value = std::wcstoul(text.c_str(), nullptr, 16);
        if (value != 0)
            Add(static_cast<LANGID>(value & 0xFFFF));
        at = end + 1;
    }
}

LANGID LangIdFromLocaleName(std::string_view name)
{
    const std::string base(name.substr(0, name.find_first_of(".@")));
    const std::size_t bar = base.find_first_of("_-");
    const std::string language = plat::toLowerAscii(base.substr(0, bar));
    const std::string territory =
        bar == std::string::npos ? std::string() : plat::toUpperAscii(base.substr(bar + 1));
    for (const Primary& p : kPrimaries) {
        if (language != p.language)
            continue;
        WORD sub = 1;
        for (const Territory& t : kTerritories)
            if (language == t.language && territory == t.territory)
                sub = t.sub;
        return static_cast<LANGID>(p.primary | (sub << 10));
    }
    return 0;
}

void AddHelperUILanguages(PreferredLanguages& list, const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / "ORVELMUIDLL.so";
    if (folder.empty() || !std::filesystem::is_regular_file(file))
        return;
    plat::SharedLibrary helper;
    if (!helper.load(file))
        return;
    using ListFn = int (*)(unsigned long, wchar_t*, unsigned long);
    auto call = helper.function<ListFn>("GetOriginalPreferredUILanguagesListW");
    if (!call)
        call = helper.function<ListFn>("GetPreferredUILanguagesListW");
    if (!call)
        return;
    std::vector<wchar_t> buffer(kHelperListChars + 1, L'\0');
    int answered = 0;
    try {
        answered = call(kMuiLanguageId, buffer.data(), kHelperListChars);
    } catch (...) {
        answered = 0;
    }
    if (answered == 0)
        return;
    for (std::size_t i = 0; i < kHelperListChars; ++i)
        if (buffer[i] == L':')
            buffer[i++] = L'\0'; // the character after a separator is taken as it is
    list.AddLangIdsFromHexList(buffer.data(), kHelperListChars);
}

void AddSystemUILanguages(PreferredLanguages& list)
{
    if (const char* languages = std::getenv("LANGUAGE"); languages && *languages) {
        std::string_view rest = languages;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            list.Add(LangIdFromLocaleName(rest.substr(0, colon)));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    list.Add(LocaleMessagesLanguage());
}

LANGID LocaleMessagesLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* locale = std::getenv(variable); locale && *locale)
            return LangIdFromLocaleName(locale);
    return 0;
}

void CollectPreferredUILanguages(PreferredLanguages& list, const std::filesystem::path& moduleFolder)
{
    AddHelperUILanguages(list, moduleFolder);
    if (list.Empty())
        AddSystemUILanguages(list);
    const std::vector<LANGID> found = list.Ids();
    for (LANGID id : found) {
        const WORD primary = PrimaryLanguage(id);
        if (primary != 0 && primary != 0x7F && SubLanguage(id) != 1)
            list.Add(static_cast<LANGID>(primary | 0x400));
    }
    list.Add(kEnglishUS);
}

std::wstring LanguageCodeFromLangId(LANGID id)
{
    const WORD sub = SubLanguage(id);
    switch (PrimaryLanguage(id)) {
    case 0x04:
        return sub == 2 ? L"zh-cn" : L"zh-tw";
    case 0x07:
        return L"de";
    case 0x09:
        return L"";
    case 0x0A:
        return L"es";
    case 0x0C:
        return L"fr";
    case 0x10:
        return L"it";
    case 0x12:
        return L"ko";
    case 0x13:
        return L"nl";
    case 0x15:
        return L"pl";
    case 0x16:
        return sub == 2 ? L"pt-pt" : sub == 1 ? L"pt-br" : L"pt";
    case 0x19:
        return L"ru";
    case 0x22:
        return L"uk";
    default:
        return L"neutral";
    }
}

std::wstring ModuleBaseName(const std::filesystem::path& module)
{
    std::wstring base = plat::fromUtf8(module.stem().string());
    if (base.size() >= 2 && base.compare(base.size() - 2, 2, L"64") == 0)
        base.resize(base.size() - 2);
    return base;
}

std::wstring BuildLanguageFilePath(LANGID id, const std::wstring& folder, const std::wstring& baseName,
                                   const std::wstring& extension)
{
    const std::wstring code = LanguageCodeFromLangId(id);
    return cut(folder + L"/" + baseName + (code.empty() ? L"" : L"." + code) + extension);
}

std::wstring FindLanguageFile(LANGID id, const std::filesystem::path& module, const std::wstring& folder)
{
    return BuildLanguageFilePath(id, folderOf(module, folder), ModuleBaseName(module), L".xml");
}

std::wstring BuildLocalizedFilePath(LANGID id, const std::filesystem::path& module,
                                    const std::wstring& folder, const std::wstring& fileName)
{
    const std::size_t dot = fileName.rfind(L'.');
    const std::wstring base = dot == std::wstring::npos ? fileName : fileName.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : fileName.substr(dot);
    return BuildLanguageFilePath(id, folderOf(module, folder), base, extension);
}

std::wstring BuildDriverFolderFilePath(LANGID id, const std::filesystem::path& module,
                                       const std::wstring& fileName)
{
    return BuildLocalizedFilePath(id, module, {}, fileName);
}

std::wstring FindDriverFolderFile(const std::filesystem::path& module, const std::wstring& fileName)
{
    PreferredLanguages list;
    CollectPreferredUILanguages(list, module.parent_path());
    for (LANGID id : list.Ids()) {
        const std::wstring path = BuildDriverFolderFilePath(id, module, fileName);
        if (std::filesystem::exists(std::filesystem::path(plat::toUtf8(path))))
            return path;
    }
    return {};
}

std::wstring FindLocalizedXmlFile(LANGID id, const std::wstring& folder, const std::wstring& baseName)
{
    const WORD primary = PrimaryLanguage(id);
    const LANGID tries[] = {id, static_cast<LANGID>(primary | 0x400), primary, 1033, 1024};
    std::wstring candidate;
    for (LANGID t : tries) {
        const std::wstring code = PrimaryLanguage(t) == 0 ? std::wstring() : LanguageCodeFromLangId(t);
        candidate = cut(folder + L"/" + baseName + (code.empty() ? L"" : L"." + code) + L".xml");
        if (std::filesystem::exists(std::filesystem::path(plat::toUtf8(candidate))))
            return candidate;
    }
    return candidate;
}

bool CLocalizerHelperAbs::Load(const std::wstring& path)
{
    Unload();
    loaded_ = dom_.Create() && dom_.Load(path);
    if (!loaded_)
        dom_.Close();
    return loaded_;
}

void CLocalizerHelperAbs::Unload()
{
    loaded_ = false;
    dom_.Close();
}

bool CLocalizerHelperAbs::lookUp(const faxxml::CDomNode& node, std::wstring& out,
                                 const std::wstring& defaultText) const
{
    if (!node) {
        out = defaultText;
        return false;
    }
    out = faxxml::CDomParser::GetNodeText(node);
    return true;
}

bool CLocalizerHelperAbs::GetString(int id, std::wstring& out, const std::wstring& defaultText) const
{
    if (!loaded_)
        return false;
    return lookUp(dom_.SelectSingleNode("/resources/strings/string[@id='%i']", id), out, defaultText);
}

bool CLocalizerHelperAbs::GetDialogString(int dialogId, int controlId, std::wstring& out,
                                          const std::wstring& defaultText) const
{
    if (!loaded_)
        return false;
    const faxxml::CDomNode node =
        controlId == 0
            ? dom_.SelectSingleNode("/resources/dlg[@id='%i']/caption", dialogId)
            : dom_.SelectSingleNode("/resources/dlg[@id='%i']/string[@id='%i']", dialogId, controlId);
    return lookUp(node, out, defaultText);
}

bool CLocalizerHelperAbs::GetMenuString(const std::wstring& menuPath, int commandId, std::wstring& out) const
{
    if (!loaded_)
        return false;
    // "108.Filter" is menu[@id='108']/menu[@id='Filter'].
    std::string steps = "menu[@id='" + plat::toUtf8(menuPath) + "']";
    for (std::size_t dot = steps.find('.'); dot != std::string::npos; dot = steps.find('.', dot + 13)) {
        steps.replace(dot, 1, "']/menu[@id='");
    }
    const faxxml::CDomNode node =
        commandId == 0 ? dom_.SelectSingleNode("/resources/%s", steps.c_str())
                       : dom_.SelectSingleNode("/resources/%s/string[@id='%d']", steps.c_str(), commandId);
    return lookUp(node, out, std::wstring());
}

std::filesystem::path ThisModule()
{
    return plat::modulePath(&kModuleAnchor);
}

ModuleLocalizerType& ModuleLocalizer()
{
    static ModuleLocalizerType localizer(ThisModule());
    return localizer;
}

void RegisterStringTable(const StringEntry* table, std::size_t count)
{
    StringTables& t = stringTables();
    std::lock_guard<std::mutex> l(t.lock);
    t.tables.emplace_back(table, count);
}

bool LoadResourceString(int id, std::wstring& out)
{
    StringTables& t = stringTables();
    std::lock_guard<std::mutex> l(t.lock);
    for (const auto& [table, count] : t.tables)
        for (std::size_t i = 0; i < count; ++i)
            if (table[i].id == id) {
                out = table[i].text ? table[i].text : L"";
                return true;
            }
    return false;
}

namespace detail {

std::wstring format(std::wstring_view pattern, const std::vector<FormatArg>& args)
{
    std::wstring out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const wchar_t c = pattern[i];
        if (c != L'%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == L'%') {
            out += L'%';
            i += 2;
            continue;
        }
        // %[flags][width][.precision][length]conversion
        std::size_t j = i + 1;
        std::wstring directive = L"%";
        while (j < pattern.size() && std::wcschr(L"-+ #0", pattern[j]) && pattern[j] != L'\0')
            directive += pattern[j++];
        auto number = [&] {
            int n = 0;
            while (j < pattern.size() && pattern[j] >= L'0' && pattern[j] <= L'9') {
                n = std::min(n * 10 + (pattern[j] - L'0'), kMaxFormatWidth);
                ++j;
            }
            return n;
        };
        const bool hasWidth = j < pattern.size() && pattern[j] >= L'1' && pattern[j] <= L'9';
        const int width = number();
        if (hasWidth)
            directive += std::to_wstring(width);
        if (j < pattern.size() && pattern[j] == L'.') {
            ++j;
            directive += L"." + std::to_wstring(number());
        }
        while (j < pattern.size() && std::wcschr(L"hlLqjzt", pattern[j]) && pattern[j] != L'\0')
            ++j;
        const wchar_t conversion = j < pattern.size() ? pattern[j] : L'\0';
        const std::wstring_view written = pattern.substr(i, std::min(j + 1, pattern.size()) - i);
        i = std::min(j + 1, pattern.size());
        const bool numeric = conversion && std::wcschr(L"diuxXc", conversion);
        if ((conversion != L's' && !numeric) || next >= args.size()) {
            out += written;
            continue;
        }
        const FormatArg& a = args[next++];
        wchar_t buffer[kMaxFormatWidth + 64];
        int n = -1;
        if (conversion == L's' && a.kind == FormatArg::Text) {
            const std::wstring s = std::wstring(directive) + L"ls";
            const std::size_t need = std::max<std::size_t>(a.text.size(), width) + 1;
            std::vector<wchar_t> big(need);
            n = std::swprintf(big.data(), big.size(), s.c_str(), a.text.c_str());
            if (n >= 0)
                out.append(big.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (numeric && a.kind != FormatArg::Text) {
            if (conversion == L'c')
                n = std::swprintf(buffer, std::size(buffer), (directive + L"lc").c_str(),
                                  static_cast<wint_t>(a.number));
            else if (conversion == L'd' || conversion == L'i')
                n = std::swprintf(buffer, std::size(buffer), (directive + L"lld").c_str(), a.number);
            else
                n = std::swprintf(buffer, std::size(buffer), (directive + L"ll" + conversion).c_str(),
                                  static_cast<unsigned long long>(a.number));
        }
        if (n >= 0)
            out.append(buffer, static_cast<std::size_t>(n));
        else
            out += written;
    }
    return out;
}

} // namespace detail

CLocalizedString::CLocalizedString(OwnLocalizer, const std::filesystem::path& module)
    : own_(module), localizer_(&own_)
{
    own_.LoadForPreferredLanguages();
}

CLocalizedString::~CLocalizedString()
{
    if (own_.IsLoaded())
        own_.Unload();
}

bool CLocalizedString::Load(int id)
{
    std::wstring builtIn;
    const bool fromTable = LoadResourceString(id, builtIn);
    text_ = builtIn;
    const bool fromFile = localizer_ && localizer_->GetString(id, text_, builtIn);
    return fromTable || fromFile;
}

} // namespace faxloc
