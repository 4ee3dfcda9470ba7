#include "localization/Localize.h"

#include <system_error>

#include <OEMFramework/COEMManager.h>

#include "Localization/IQVRLocalize_CALDER.h"
#include "UIConfigMgr.h"
#include "common/FileUtil.h"
#include "common/Singleton.h"
#include "common/StringUtil.h"
#include "common/XmlText.h"
#include "localization/TranslatorFactory.h"
#include "plat/filename.h"
#include "plat/replacefile.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kRightToLeftList = L"ab;hb;AB;HB";
constexpr const wchar_t* kLongStringList =
    L"ru;cz;sw;fi;pt;el;nr;fn;po;sp;hb;tk;ab;el;gr;it;dt;bp;dn;hu;RU;SW;FI;"
    L"PT;EL;CZ;NR;FN;PO;SP;HB;TK;AB;EL;GR;IT;DT;BP;DN;HU;uk;UK";
constexpr const wchar_t* kMediumStringList = L"";
constexpr const char* kPlainDeclaration = "<?xml version=\"1.0\"?>";
constexpr int kAppModule = 1;

// Parses XML text made UTF-8 from wide text; the declared encoding is not believed.
plat::xml::ParseResult parseText(const std::string& utf8)
{
    return plat::xml::parseMemory(utf8, {.ignoreDeclaredEncoding = true});
}

// Parses wide XML text.
plat::xml::ParseResult parseText(const std::wstring& xml)
{
    return parseText(plat::toUtf8(xml));
}

// The declaration `<?xml version="1.0"?>` when the text begins with exactly that, else empty.
std::string plainDeclarationOf(const std::string& utf8)
{
    std::size_t start = utf8.find_first_not_of(" \t\r\n");
    if (start != std::string::npos &&
        utf8.compare(start, std::char_traits<char>::length(kPlainDeclaration), kPlainDeclaration) == 0)
        return kPlainDeclaration;
    return {};
}

// The declaration the text begins with, verbatim, whatever its attributes; empty when none.
std::wstring declarationOf(const std::wstring& xml)
{
    std::size_t start = xml.find_first_not_of(L" \t\r\n");
    if (start == std::wstring::npos || xml.compare(start, 5, L"<?xml") != 0)
        return {};
    std::size_t end = xml.find(L"?>", start);
    return end == std::wstring::npos ? std::wstring() : xml.substr(start, end + 2 - start);
}

// The remembered declaration followed by the root element's text.
std::wstring rootText(xmlDoc* doc, const std::string& declaration)
{
    return plat::fromUtf8(declaration + plat::xml::serializeNode(plat::xml::rootElement(doc)));
}

// The element names of a node list, concatenated.
std::wstring namesOf(const std::vector<xmlNode*>& elements)
{
    std::string names;
    for (const xmlNode* e : elements)
        names += plat::xml::str(e->name);
    return plat::fromUtf8(names);
}

// Whether two element lists hold the same names in the same order.
bool sameStructure(const std::vector<xmlNode*>& a, const std::vector<xmlNode*>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!xmlStrEqual(a[i]->name, b[i]->name))
            return false;
    return true;
}

} // namespace

// The process-wide localization manager, created on first call under its own lock.
Localize* Localize::Instance()
{
    return Singleton<Localize>::Instance();
}

// Deletes the manager under the same lock.
void Localize::DestroyInstance()
{
    Singleton<Localize>::DestroyInstance();
}

// Reads the product names, the locale and translator, then the string cache of the locale.
Localize::Localize()
{
    std::wstring folder = FileUtil::GetCommonAllUsersFolder();
    if (!folder.empty())
        cacheFilePath_ = fs::path(plat::toUtf8(folder)) / "CachedFiles" / "LocalizeFile.xml";
    COEMManager oem;
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_name", productName_);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_title", productTitle_);
    GetLocaleInformation();
    cache_.clear();
    LoadCacheFile();
}

// Saves the string cache, then lets the translator go.
Localize::~Localize()
{
    SaveCacheFile();
}

// The locale and the translator of the "UI"/"Localize" entry; only the common translator's own
// locale sets the language flags.
void Localize::GetLocaleInformation()
{
    rightToLeft_ = longString_ = mediumString_ = false;
    std::wstring entry;
    if (UIConfigMgr::Instance()->GetConfigData(L"UI", L"Localize", entry) != 0 || entry.empty())
        return;
    plat::xml::ParseResult parsed = parseText(entry);
    if (!parsed)
        return;
    xmlDoc* d = parsed.doc.get();
    std::wstring locale = plat::fromUtf8(plat::xml::textOf(plat::xml::selectSingle(d, "/Localize/locale")));
    if (!locale.empty())
        localeId_ = locale;
    xmlNode* element = plat::xml::selectSingle(d, "/Localize/translator");
    if (element == nullptr)
        return;
    std::wstring type = plat::fromUtf8(plat::xml::attributeOr(element, "type"));
    pTranslator_ = TranslatorFactory::Create(type);
    if (!pTranslator_)
        return;
    pTranslator_->Initialize(plat::fromUtf8(plat::xml::serializeNode(element)));
    pTranslator_->SetLocale(localeId_);
    if (!StringUtil::EqualNoCase(type, L"commonlocalize"))
        return;
    localeId_ = pTranslator_->GetLocale();
    StringUtil::ToLower(localeId_);
    rightToLeft_ = std::wstring(kRightToLeftList).find(localeId_) != std::wstring::npos;
    longString_ = std::wstring(kLongStringList).find(localeId_) != std::wstring::npos;
    mediumString_ = std::wstring(kMediumStringList).find(localeId_) != std::wstring::npos;
}

// Fills the string cache from LocalizeFile.xml when the file is of the current locale.
void Localize::LoadCacheFile()
{
    if (cacheFilePath_.empty())
        return;
    std::error_code ec;
    if (!fs::exists(cacheFilePath_, ec))
        return;
    plat::xml::ParseResult parsed = plat::xml::parseFile(cacheFilePath_);
    if (!parsed)
        return;
    xmlDoc* d = parsed.doc.get();
    xmlNode* code = plat::xml::selectSingle(d, "//LangCode");
    if (code == nullptr || plat::fromUtf8(plat::xml::attributeOr(code, "ID")) != localeId_)
        return;
    for (xmlNode* s : plat::xml::selectAll(d, "//string"))
        cache_[plat::fromUtf8(plat::xml::attributeOr(s, "EN"))] =
            plat::fromUtf8(plat::xml::attributeOr(s, "LOCAL"));
}

// Writes LocalizeFile.xml: declaration, strings, the locale and one TAB-indented line per entry.
void Localize::SaveCacheFile()
{
    if (cacheFilePath_.empty())
        return;
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\" ?><strings>\r\n<LangCode ID=\"" +
                        XmlText::EscapeAttribute(localeId_) + L"\" />\r\n";
    {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& [english, local] : cache_)
            text += L"\t<string EN=\"" + XmlText::EscapeAttribute(english) + L"\" LOCAL=\"" +
                    XmlText::EscapeAttribute(local) + L"\" />\r\n";
    }
    text += L"</strings>";
    std::string bytes = plat::toUtf8(text);
    if (!plat::xml::parseMemory(bytes))
        return;
    std::error_code ec;
    fs::create_directories(cacheFilePath_.parent_path(), ec);
    plat::replaceFile(cacheFilePath_, bytes);
}

// The maker's product titles become the installation's title, then its short name the product name.
std::wstring Localize::ReplaceProductTitles(std::wstring text) const
{
    if (!productTitle_.empty())
        for (const wchar_t* title :
             {L"Ossin Printer Manager", L"Veltor Wexley", L"CALDER Wexley", L"Calder Wexley"})
            text = StringUtil::ReplaceAll(text, title, productTitle_);
    if (!productName_.empty())
        text = StringUtil::ReplaceAll(text, L"Wexley", productName_);
    return text;
}

// The text in the current locale: from the string cache, else from the translator (cached when it
// found one), else the English text; the product titles replaced.
bool Localize::GetLocalizedString(const std::wstring& locale, const std::wstring& text, std::wstring& out,
                                  int module)
{
    (void)locale;
    if (localeId_ == L"en") {
        out = text;
        return true;
    }
    std::wstring found;
    {
        std::lock_guard<std::mutex> hold(lock_);
        auto it = cache_.find(text);
        if (it != cache_.end()) {
            found = it->second;
        } else if (pTranslator_ && pTranslator_->Translate(text, found, module)) {
            cache_[text] = found;
        } else {
            found = text;
        }
    }
    out = ReplaceProductTitles(std::move(found));
    return true;
}

// The text in the current locale for the string module.
bool Localize::GetLocalizedString(const std::wstring& text, std::wstring& out, int module)
{
    return GetLocalizedString(localeId_, text, out, module);
}

// The text in the current locale for the application's strings.
bool Localize::GetLocalizedString(const std::wstring& text, std::wstring& out)
{
    return GetLocalizedString(localeId_, text, out, kAppModule);
}

// Reads the tag runs "^[name]^" and "^[value]^" pairwise into a map, then replaces the tags.
bool Localize::GetLocalizedStringWithTags(const std::wstring& text, const std::wstring& tagNames,
                                          const std::wstring& tagValues, std::wstring& out)
{
    std::wstring names = tagNames;
    std::wstring values = tagValues;
    names.erase(names.find_last_not_of(L" \t") + 1);
    std::map<std::wstring, std::wstring> tags;
    while (!names.empty()) {
        std::wstring name;
        std::wstring value;
        if (!StringUtil::NextTagItem(names, name) || !StringUtil::NextTagItem(values, value))
            return false;
        tags.emplace(L"^[" + name + L"]^", value);
    }
    return GetLocalizedStringWithTags(text, out, tags);
}

// The translation with the first occurrence of each tag replaced, in key order.
bool Localize::GetLocalizedStringWithTags(const std::wstring& text, std::wstring& out,
                                          const std::map<std::wstring, std::wstring>& tags)
{
    bool result = GetLocalizedString(localeId_, text, out, kAppModule);
    if (tags.empty())
        return false;
    for (const auto& [tag, value] : tags) {
        if (text.find(tag) == std::wstring::npos)
            return false;
        std::size_t at = out.find(tag);
        if (at != std::wstring::npos)
            out.replace(at, tag.size(), value);
        if (out.empty())
            return false;
    }
    return result;
}

// The current locale code.
std::wstring Localize::GetLocale()
{
    return localeId_;
}

// Whether the locale is written right to left.
bool Localize::IsRightToLeft()
{
    return rightToLeft_;
}

// Whether the locale's texts run long.
bool Localize::IsLongStringLanguage()
{
    return longString_;
}

// Whether the locale is in the medium-string list.
bool Localize::IsMediumStringLanguage()
{
    return mediumString_;
}

// Creates the localization server and hands it the install or uninstall flag.
void Localize::NotifyInstallUninstall(int flag)
{
    ComPtr<IQVRLocalize_CALDER> server;
    if (FAILED(CoCreateInstance(CLSID_QVRLocalize_CALDER, nullptr, CLSCTX_ALL, server)) || !server)
        return;
    server->OnInstallUnInstall(flag);
}

// Children first, then the node: the attribute translated, except below skipped elements.
void Localize::LocalizeSubtree(xmlNode* node, const std::string& attribute,
                               const std::list<std::wstring>& skipNames, int module)
{
    std::wstring name = plat::fromUtf8(plat::xml::str(node->name));
    for (const std::wstring& skip : skipNames)
        if (StringUtil::EqualNoCase(name, skip))
            return;
    for (xmlNode* child : plat::xml::childElements(node))
        LocalizeSubtree(child, attribute, skipNames, module);
    std::string value;
    if (plat::xml::attribute(node, attribute, value) && !value.empty()) {
        std::wstring out;
        GetLocalizedString(plat::fromUtf8(value), out, module);
        plat::xml::setAttribute(node, attribute, plat::toUtf8(out));
    }
}

// The whole document with the attribute translated below the node at path.
std::wstring Localize::LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                                   const std::wstring& path, const std::list<std::wstring>& skipNames,
                                   int module)
{
    plat::xml::ParseResult parsed = parseText(xml);
    if (!parsed)
        return xml;
    xmlDoc* d = parsed.doc.get();
    if (xmlNode* node = plat::xml::selectSingle(d, "/" + plat::toUtf8(path)); plat::xml::isElement(node))
        LocalizeSubtree(node, plat::toUtf8(attribute), skipNames, module);
    std::string body;
    for (const xmlNode* n = d->children; n != nullptr; n = n->next)
        body += plat::xml::serializeNode(n);
    return declarationOf(xml) + plat::fromUtf8(body);
}

// As above for the application's strings.
std::wstring Localize::LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                                   const std::wstring& path, const std::list<std::wstring>& skipNames)
{
    return LocalizeXml(xml, attribute, path, skipNames, kAppModule);
}

// As above with nothing skipped.
std::wstring Localize::LocalizeXml(const std::wstring& xml, const std::wstring& attribute,
                                   const std::wstring& path)
{
    return LocalizeXml(xml, attribute, path, {}, kAppModule);
}

// Children first, then the node: an attribute it has is set to its translation.
void Localize::LocalizeNode(xmlNode* node, const std::string& attribute)
{
    for (xmlNode* child : plat::xml::childElements(node))
        LocalizeNode(child, attribute);
    std::string value;
    if (plat::xml::attribute(node, attribute, value) && !value.empty()) {
        std::wstring out;
        if (GetLocalizedString(plat::fromUtf8(value), out))
            plat::xml::setAttribute(node, attribute, plat::toUtf8(out));
    }
}

// The root element with the attribute translated everywhere, after a plain declaration it had.
std::wstring Localize::LocalizeXml(const std::wstring& xml, const std::wstring& attribute)
{
    std::string utf8 = plat::toUtf8(xml);
    plat::xml::ParseResult parsed = parseText(utf8);
    if (!parsed)
        return xml;
    LocalizeNode(plat::xml::rootElement(parsed.doc.get()), plat::toUtf8(attribute));
    return rootText(parsed.doc.get(), plainDeclarationOf(utf8));
}

// Translates the named attributes of the elements, each non-empty value an application string.
void Localize::LocalizeAttributes(const std::vector<xmlNode*>& elements,
                                  const std::vector<std::wstring>& attributes)
{
    std::vector<std::string> names;
    for (const std::wstring& a : attributes)
        names.push_back(plat::toUtf8(a));
    for (xmlNode* e : elements)
        for (const std::string& name : names) {
            std::string value;
            if (!plat::xml::attribute(e, name, value) || value.empty())
                continue;
            std::wstring out;
            GetLocalizedString(plat::fromUtf8(value), out);
            plat::xml::setAttribute(e, name, plat::toUtf8(out));
        }
}

// The cache file of the document: locale, model, system version and structure hash.
fs::path Localize::GetDeviceCacheFileName(xmlDoc* doc, const std::vector<xmlNode*>& structure) const
{
    std::wstring folder = FileUtil::GetCommonAllUsersFolder();
    if (folder.empty())
        return {};
    std::wstring name = localeId_ + L"_";
    if (xmlNode* about = plat::xml::selectSingle(doc, "//About")) {
        std::string value;
        if (plat::xml::attribute(about, "MDL", value))
            name += plat::fromUtf8(value) + L"_";
        if (plat::xml::attribute(about, "OSVERSION", value))
            name += plat::fromUtf8(value) + L"_";
    }
    name += std::to_wstring(StructureHash(namesOf(structure))) + L".xml";
    return fs::path(plat::toUtf8(folder)) / "CachedFiles" / fs::path(plat::toUtf8(plat::safeFileName(name)));
}

// A device document localized from its cache file when that file has the same structure, else
// translated (all elements, or those below missPath) and saved as the cache file.
std::wstring Localize::LocalizeDevice(const std::wstring& xml, const std::vector<std::wstring>& attributes,
                                      const std::string& missPath)
{
    if (localeId_ == L"en")
        return xml;
    std::string utf8 = plat::toUtf8(xml);
    plat::xml::ParseResult parsed = parseText(utf8);
    if (!parsed)
        return xml;
    xmlDoc* d = parsed.doc.get();
    std::string declaration = plainDeclarationOf(utf8);
    std::vector<xmlNode*> live = plat::xml::selectAll(d, "//QVRInfo//*");
    if (live.empty() && plat::xml::selectSingle(d, "//QVRInfo") == nullptr) {
        LocalizeAttributes(plat::xml::selectAll(d, missPath), attributes);
        return rootText(d, declaration);
    }
    fs::path name = GetDeviceCacheFileName(d, live);
    std::lock_guard<std::mutex> hold(deviceFileLock_);
    std::error_code ec;
    if (!name.empty() && fs::exists(name, ec)) {
        plat::xml::ParseResult cached = plat::xml::parseFile(name);
        std::vector<xmlNode*> stored;
        if (cached)
            stored = plat::xml::selectAll(cached.doc.get(), "//QVRInfo//*");
        // Another structure under the same name (the hash is coarse): the file is made again.
        if (cached && sameStructure(stored, live)) {
            std::vector<std::string> names;
            for (const std::wstring& a : attributes)
                names.push_back(plat::toUtf8(a));
            for (std::size_t i = 0; i < live.size(); ++i)
                for (const std::string& attribute : names) {
                    std::string value;
                    std::string current;
                    if (plat::xml::attribute(stored[i], attribute, value) && !value.empty() &&
                        plat::xml::attribute(live[i], attribute, current))
                        plat::xml::setAttribute(live[i], attribute, value);
                }
            return rootText(d, declaration);
        }
    }
    LocalizeAttributes(plat::xml::selectAll(d, missPath), attributes);
    if (!name.empty()) {
        fs::create_directories(name.parent_path(), ec);
        plat::xml::saveFile(d, name);
    }
    return rootText(d, declaration);
}

// The device document with the named attributes of every element localized.
std::wstring Localize::LocalizeDeviceXml(const std::wstring& xml, const std::vector<std::wstring>& attributes)
{
    return LocalizeDevice(xml, attributes, "//*");
}

// The device document localized; on a cache miss only below the elements named elementName.
std::wstring Localize::LocalizeDeviceXml(const std::wstring& xml, const std::vector<std::wstring>& attributes,
                                         const std::wstring& elementName)
{
    return LocalizeDevice(xml, attributes, "//" + plat::toUtf8(elementName) + "//*");
}

// h = h XOR ((h << 5) + (h >> 2) + c) over the characters, modulo 2^32; the hash is h modulo 100.
std::uint32_t Localize::StructureHash(const std::wstring& names)
{
    std::uint32_t h = 0;
    for (wchar_t c : names)
        h ^= (h << 5) + (h >> 2) + static_cast<std::uint32_t>(c);
    return h % 100;
}
