#include "ModuleMgr.h"

#include "LocText.h"

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"
#include "plat/replacefile.h"
#include "plat/text.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The module bits of ENUM_QVR_LOC_MODULE the manager loads.
constexpr int kApp = 1;
constexpr int kSm = 2;
constexpr int kPsu = 4;

// Orders texts by their UTF-16 code units: characters past U+FFFF sort before U+E000 to U+FFFF, as
// their surrogates do.
bool utf16Less(const std::wstring& a, const std::wstring& b)
{
    auto weight = [](wchar_t c) -> std::uint32_t {
        const auto u = static_cast<std::uint32_t>(c);
        return u >= 0xE000 && u <= 0xFFFF ? u + 0x200000 : u;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](wchar_t x, wchar_t y) { return weight(x) < weight(y); });
}

} // namespace

// The three modules exist from the start; none takes part until Initialize.
ModuleMgr::ModuleMgr() = default;

// Stores the arguments, starts afresh and names the template folder.
void ModuleMgr::Initialize(const std::wstring& locale, int moduleFlag, bool cache)
{
    locale_ = locale;
    moduleFlag_ = moduleFlag;
    cache_ = cache;
    Reset();
    LoadModules();
    const std::wstring data = FileUtil::GetAllUsersFolder();
    genFolder_ = data.empty() ? fs::path() : fs::path(plat::toUtf8(data)) / "Strings" / "GEN";
}

// No module takes part; every module drops its cache and record.
void ModuleMgr::Reset()
{
    modules_.clear();
    for (ILocModule* m : std::initializer_list<ILocModule*>{&app_, &sm_, &psu_})
        m->Reset();
}

// Status monitor, application, panel, as the flag names them; 0x80 switches collection on.
void ModuleMgr::LoadModules()
{
    modules_.clear();
    const std::pair<int, ILocModule*> order[] = {{kSm, &sm_}, {kApp, &app_}, {kPsu, &psu_}};
    for (const auto& [bit, module] : order)
        if (moduleFlag_ & bit) {
            module->Initialize(locale_, cache_);
            modules_.push_back(module);
        }
    if (moduleFlag_ & kCollectBit)
        collect_ = true;
}

// The module's lookup with or without a locale of its own.
bool ModuleMgr::Ask(ILocModule* module, const std::wstring& enStr, std::wstring& out,
                    const std::wstring& localeId)
{
    return localeId.empty() ? module->GetLocalizedString(enStr, out)
                            : module->GetLocalizedString(localeId, enStr, out);
}

// One module records per lookup: the preferred one, else the first asked.
bool ModuleMgr::getStringFromModules(const std::wstring& enStr, std::wstring& out,
                                     const std::wstring& localeId, int moduleId)
{
    ILocModule* recording = nullptr;
    if (moduleId > 0) {
        auto preferred = std::find_if(modules_.begin(), modules_.end(),
                                      [&](ILocModule* m) { return m->GetModuleId() == moduleId; });
        if (preferred != modules_.end()) {
            recording = *preferred;
            recording->SetCollectMissing(collect_);
            if (Ask(recording, enStr, out, localeId))
                return true;
        }
    }
    for (ILocModule* module : modules_) {
        if (module->GetModuleId() == moduleId)
            continue;
        if (recording != nullptr) {
            module->SetCollectMissing(false);
        } else {
            module->SetCollectMissing(collect_);
            recording = module;
        }
        if (Ask(module, enStr, out, localeId))
            return true;
    }
    if (collect_)
        WriteMissingStrings(recording);
    out = enStr;
    return false;
}

// No locale, no preferred module.
bool ModuleMgr::getStringFromModules(const std::wstring& enStr, std::wstring& out)
{
    return getStringFromModules(enStr, out, std::wstring(), 0);
}

// A locale, no preferred module.
bool ModuleMgr::getStringFromModules(const std::wstring& enStr, std::wstring& out,
                                     const std::wstring& localeId)
{
    return getStringFromModules(enStr, out, localeId, 0);
}

// A preferred module, the modules' own locale.
bool ModuleMgr::getStringFromModules(const std::wstring& enStr, std::wstring& out, int moduleId)
{
    return getStringFromModules(enStr, out, std::wstring(), moduleId);
}

// Takes the module out and puts it back at the clamped position.
bool ModuleMgr::SetPriority(int moduleId, int priority)
{
    auto it = std::find_if(modules_.begin(), modules_.end(),
                           [&](ILocModule* m) { return m->GetModuleId() == moduleId; });
    if (it == modules_.end())
        return false;
    const int last = static_cast<int>(modules_.size()) - 1;
    priority = std::clamp(priority, 0, last);
    ILocModule* module = *it;
    modules_.erase(it);
    modules_.insert(modules_.begin() + priority, module);
    return true;
}

// The status-monitor module decides, whether or not it takes part.
std::wstring ModuleMgr::PickLanguage(const std::wstring& userCode, const std::wstring& systemCode) const
{
    return sm_.PickLanguage(userCode, systemCode);
}

// Switches collection.
void ModuleMgr::SetCollectMissing(bool on)
{
    collect_ = on;
}

// "<GEN>/<module>_<locale>.xml": a template in the application store's form, both attributes
// holding the English text, sorted; written only when the record grew and the text parses.
void ModuleMgr::WriteMissingStrings(ILocModule* recording)
{
    if (recording == nullptr || recording->GetRecord().size() == recording->GetWrittenCount())
        return;
    recording->SetWrittenCount(recording->GetRecord().size());
    std::vector<std::wstring> texts;
    for (const auto& entry : recording->GetRecord())
        texts.push_back(entry.first);
    std::sort(texts.begin(), texts.end(), utf16Less);
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\" ?><strings>\r\n";
    for (const std::wstring& en : texts) {
        const std::wstring escaped = XmlText::EscapeAttribute(en);
        text += L"\t<string en=\"" + escaped + L"\" local=\"" + escaped + L"\" />\r\n";
    }
    text += L"</strings>";
    if (genFolder_.empty() || !LocText::IsPlainLocale(locale_) || !MsXmlWrapper(text, false).IsLoaded())
        return;
    std::error_code ec;
    fs::create_directories(genFolder_, ec);
    plat::replaceFile(genFolder_ / plat::toUtf8(recording->GetName() + L"_" + locale_ + L".xml"),
                      plat::toUtf8(text));
}
