#include "alertbase/Localize.h"

#include <map>

#include <OEMFramework/COEMManager.h>

#include "alertbase/CommonLocalize.h"
#include "alertbase/GoogleTranslator.h"
#include "alertbase/UIConfigMgr.h"
#include "alertbase/XmlMapTranslator.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "common/StringUtil.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace Alert {

namespace {

constexpr const wchar_t* kRightToLeftList = L"ab;hb;AB;HB";
constexpr int kAppModule = 1;
// Set by the tray configurator before its object is made.
bool trayBuild = false;
// The server's module flags: APP and SM, and PSU in the supplies program's build.
int serverModules = CommonLocalize::kModules;

// The language words of the locale codes.
constexpr std::pair<const wchar_t*, const wchar_t*> kLanguageNames[] = {
    {L"ab", L"english"},        {L"bp", L"portuguese"},
    {L"cp", L"simple-chinese"}, {L"ct", L"traditional-chinese"},
    {L"cz", L"czech"},          {L"dn", L"danish"},
    {L"dt", L"dutch"},          {L"el", L"greek"},
    {L"en", L"english"},        {L"fi", L"finnish"},
    {L"fn", L"french"},         {L"gr", L"german"},
    {L"hb", L"hebrew"},         {L"hu", L"hungarian"},
    {L"it", L"italian"},        {L"kr", L"english"},
    {L"nr", L"norwegian"},      {L"po", L"polish"},
    {L"pt", L"portuguese"},     {L"ru", L"russian"},
    {L"sp", L"spanish"},        {L"sw", L"swedish"},
    {L"tk", L"turkish"},
};

// The next "^[item]^" of a run from pos on; pos moves past it.
bool nextTagItem(const std::wstring& run, std::size_t& pos, std::wstring& item)
{
    std::size_t open = run.find(L"^[", pos);
    if (open == std::wstring::npos)
        return false;
    std::size_t close = run.find(L"]^", open + 2);
    if (close == std::wstring::npos)
        return false;
    item = run.substr(open + 2, close - open - 2);
    pos = close + 2;
    return true;
}

} // namespace

// The process-wide object, created on first call under its own lock.
Localize* Localize::Instance()
{
    return Singleton<Localize>::Instance();
}

// Deleted under the same lock.
void Localize::DestroyInstance()
{
    Singleton<Localize>::DestroyInstance();
}

// The tray configurator's choices: a default translator, and no caching asked of the server.
void Localize::UseTrayBuild()
{
    trayBuild = true;
}

// The supplies program's module flags: APP, SM and PSU.
void Localize::UseSuppliesBuild(bool on)
{
    serverModules = on ? CommonLocalize::kSuppliesModules : CommonLocalize::kModules;
}

// English, left to right and no translator until the configuration says otherwise.
Localize::Localize()
{
    GetLocaleInformation();
    LoadProductStrings();
}

// The translator the "UI"/"Localize" entry names; none when the entry is missing or empty.
void Localize::GetLocaleInformation()
{
    rightToLeft_ = false;
    std::wstring entry;
    if (UIConfigMgr::Instance()->GetConfigData0(L"UI", L"Localize", entry) != 0 || entry.empty()) {
        if (!trayBuild)
            return;
        translator_ = std::make_unique<CommonLocalize>(0, serverModules);
        translator_->SetLocale(L"");
        locale_ = translator_->GetLocale();
        SetRightToLeft();
        return;
    }
    plat::xml::ParseResult parsed =
        plat::xml::parseMemory(plat::toUtf8(entry), {.ignoreDeclaredEncoding = true});
    if (!parsed.doc)
        return;
    std::wstring locale =
        plat::fromUtf8(plat::xml::textOf(plat::xml::selectSingle(parsed.doc.get(), "/Localize/locale")));
    if (!locale.empty())
        locale_ = locale;
    xmlNode* element = plat::xml::selectSingle(parsed.doc.get(), "/Localize/translator");
    if (element == nullptr)
        return;
    std::wstring type = plat::fromUtf8(plat::xml::attributeOr(element, "type"));
    bool common = false;
    if (StringUtil::EqualNoCase(type, L"google"))
        translator_ = std::make_unique<GoogleTranslator>();
    else if (StringUtil::EqualNoCase(type, L"xmlmap"))
        translator_ = std::make_unique<XmlMapTranslator>();
    else if (StringUtil::EqualNoCase(type, L"commonlocalize")) {
        translator_ = std::make_unique<CommonLocalize>(trayBuild ? 0 : 1, serverModules);
        common = true;
    } else
        return;
    translator_->Initialize(plat::fromUtf8(plat::xml::serializeNode(element)));
    translator_->SetLocale(locale_);
    if (common) {
        locale_ = translator_->GetLocale();
        SetRightToLeft();
    }
}

// Lower-cases the locale and sets the flag when it is one of the right-to-left codes.
void Localize::SetRightToLeft()
{
    StringUtil::ToLower(locale_);
    std::wstring list = kRightToLeftList;
    rightToLeft_ = false;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(L';', start);
        if (end == std::wstring::npos)
            end = list.size();
        if (!locale_.empty() && list.compare(start, end - start, locale_) == 0)
            rightToLeft_ = true;
        start = end + 1;
    }
}

// The OEM product code, name and title.
void Localize::LoadProductStrings()
{
    COEMManager oem;
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", productCode_);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_name", productName_);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_title", productTitle_);
}

// The translator's text, else the English one; then the built-in product titles replaced.
bool Localize::GetLocalizedString(const std::wstring&, const std::wstring& english, std::wstring& out,
                                  int module)
{
    if (!translator_ || !translator_->Translate(english, out, module))
        out = english;
    out = ReplaceProductTitles(out);
    return true;
}

// One scan from the left: each built-in title becomes the OEM title, each other "Wexley" the OEM
// name; inserted texts are not scanned again, and an OEM text that could not be read replaces nothing.
std::wstring Localize::ReplaceProductTitles(const std::wstring& text) const
{
    static const std::wstring kTitles[] = {L"Ossin Printer Manager", L"Veltor Wexley", L"CALDER Wexley",
                                           L"Calder Wexley"};
    static const std::wstring kName = L"Wexley";
    std::wstring out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::wstring* matched = nullptr;
        const std::wstring* replacement = nullptr;
        for (const std::wstring& title : kTitles)
            if (!productTitle_.empty() && text.compare(i, title.size(), title) == 0) {
                matched = &title;
                replacement = &productTitle_;
                break;
            }
        if (matched == nullptr && !productName_.empty() && text.compare(i, kName.size(), kName) == 0) {
            matched = &kName;
            replacement = &productName_;
        }
        if (matched == nullptr) {
            out += text[i++];
            continue;
        }
        out += *replacement;
        i += matched->size();
    }
    return out;
}

// The four-argument form in the UI locale for the application module.
bool Localize::GetLocalizedString(const std::wstring& english, std::wstring& out)
{
    return GetLocalizedString(locale_, english, out, kAppModule);
}

// The three-argument form: the application module; the language is not used.
bool Localize::GetLocalizedString(const std::wstring& language, const std::wstring& english,
                                  std::wstring& out)
{
    return GetLocalizedString(language, english, out, kAppModule);
}

// Names and values taken pairwise; the translation with each tag, in tag order, filled in once.
bool Localize::GetLocalizedStringWithTags(const std::wstring& english, const std::wstring& tagNames,
                                          const std::wstring& tagValues, std::wstring& out)
{
    std::map<std::wstring, std::wstring> tags;
    std::size_t namePos = 0;
    std::size_t valuePos = 0;
    while (namePos < tagNames.size()) {
        std::wstring name;
        std::wstring value;
        if (!nextTagItem(tagNames, namePos, name) || !nextTagItem(tagValues, valuePos, value))
            return false;
        tags.emplace(L"^[" + name + L"]^", value);
    }
    bool result = GetLocalizedString(english, out);
    if (tags.empty())
        return false;
    for (const auto& [tag, value] : tags) {
        if (english.find(tag) == std::wstring::npos)
            return false;
        std::size_t at = out.find(tag);
        if (at == std::wstring::npos)
            return false;
        out.replace(at, tag.size(), value);
        if (out.empty())
            return false;
    }
    return result;
}

// The UI locale code.
std::wstring Localize::GetLocale()
{
    return locale_;
}

// The table's word for the code exactly as stored, else "english".
std::wstring Localize::GetLanguageName()
{
    for (const auto& [code, name] : kLanguageNames)
        if (locale_ == code)
            return name;
    return L"english";
}

// The right-to-left flag.
bool Localize::IsRightToLeft()
{
    return rightToLeft_;
}

// The whole document as serialised after the node step on its root; the text itself when not XML.
std::wstring Localize::LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                                   const std::wstring& rootName, const std::vector<std::wstring>& skipNames)
{
    plat::xml::ParseResult parsed =
        plat::xml::parseMemory(plat::toUtf8(xml), {.ignoreDeclaredEncoding = true});
    if (!parsed.doc)
        return xml;
    try {
        xmlNode* root = plat::xml::selectSingle(parsed.doc.get(), "/" + plat::toUtf8(rootName));
        if (root != nullptr)
            LocalizeNode(root, plat::toUtf8(attribute), skipNames);
    } catch (const _com_error&) {
    }
    return plat::fromUtf8(plat::xml::serializeNode(plat::xml::rootElement(parsed.doc.get())));
}

// As above with nothing skipped.
std::wstring Localize::LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                                   const std::wstring& rootName)
{
    return LocalizeXml(xml, attribute, rootName, {});
}

// Children first, then the node's own attribute; skipped names keep their whole subtree.
void Localize::LocalizeNode(xmlNode* node, const std::string& attribute,
                            const std::vector<std::wstring>& skipNames)
{
    std::wstring name = plat::fromUtf8(plat::xml::nameOf(node));
    for (const std::wstring& skip : skipNames)
        if (StringUtil::EqualNoCase(name, skip))
            return;
    for (xmlNode* child = node->children; child != nullptr; child = child->next)
        if (plat::xml::isElement(child))
            LocalizeNode(child, attribute, skipNames);
    std::wstring text = plat::fromUtf8(plat::xml::attributeOr(node, attribute));
    if (text.empty())
        return;
    std::wstring translated;
    GetLocalizedString(text, translated);
    plat::xml::setAttribute(node, attribute, plat::toUtf8(translated));
}

} // namespace Alert
