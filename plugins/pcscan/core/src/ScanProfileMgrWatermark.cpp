// ScanProfileMgr's watermark option lists: fonts, sizes, styles, shades and angles.
#include "pcscan/ScanProfileMgr.h"

#include "IConfig.h"
#include "common/MsXmlWrapper.h"
#include "common/XmlText.h"

#include <plat/text.h>
#include <plat/xml.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

// What one family offers.
struct Family {
    std::string name;
    bool usable = false; // an upright regular proportional TrueType face that is no symbol font
};

// A string property of a pattern; empty when it has none.
std::string stringOf(FcPattern* p, const char* object)
{
    FcChar8* value = nullptr;
    return FcPatternGetString(p, object, 0, &value) == FcResultMatch && value != nullptr
               ? std::string(reinterpret_cast<const char*>(value))
               : std::string();
}

// An integer property of a pattern; `fallback` when it has none.
int intOf(FcPattern* p, const char* object, int fallback)
{
    int value = fallback;
    return FcPatternGetInteger(p, object, 0, &value) == FcResultMatch ? value : fallback;
}

// Whether the face can carry a watermark text: TrueType, no symbol font (a symbol encoding, or no
// Latin capitals), neither bold nor italic, not fixed-pitch.
bool usableFace(FcPattern* p)
{
    FcBool symbol = FcFalse;
    FcPatternGetBool(p, FC_SYMBOL, 0, &symbol);
    FcCharSet* chars = nullptr;
    const bool letters = FcPatternGetCharSet(p, FC_CHARSET, 0, &chars) == FcResultMatch && chars != nullptr &&
                         FcCharSetHasChar(chars, 'A') && FcCharSetHasChar(chars, 'W');
    return stringOf(p, FC_FONTFORMAT) == "TrueType" && symbol == FcFalse && letters &&
           intOf(p, FC_WEIGHT, FC_WEIGHT_REGULAR) <= FC_WEIGHT_DEMIBOLD &&
           intOf(p, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN &&
           intOf(p, FC_SPACING, FC_PROPORTIONAL) == FC_PROPORTIONAL;
}

// The families in the order the configuration lists their first face.
std::vector<std::wstring> installedFamilies()
{
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config)
        return {};
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> all(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_SYMBOL, FC_CHARSET,
                         nullptr),
        FcObjectSetDestroy);
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(config.get(), all.get(), objects.get()), FcFontSetDestroy);
    std::vector<Family> families;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* face = fonts->fonts[i];
        const std::string name = stringOf(face, FC_FAMILY);
        if (name.empty())
            continue;
        auto it =
            std::find_if(families.begin(), families.end(), [&](const Family& f) { return f.name == name; });
        if (it == families.end())
            it = families.insert(families.end(), Family{name, false});
        it->usable = it->usable || usableFace(face);
    }
    std::vector<std::wstring> out;
    for (const Family& f : families)
        if (f.usable)
            out.push_back(plat::fromUtf8(f.name));
    return out;
}

// Items of one name around the values.
std::wstring itemList(const wchar_t* root, const wchar_t* item, const std::vector<int>& values)
{
    std::wstring out = std::wstring(L"<") + root + L">";
    for (int v : values)
        out += XmlText::MakeTag(item, std::to_wstring(v));
    return out + L"</" + root + L">";
}

} // namespace

// The families, read once for this manager.
std::wstring ScanProfileMgr::GetFontListXml()
{
    if (fontNames_.empty())
        for (const std::wstring& name : installedFamilies())
            fontNames_.push_back(name);
    std::wstring out = L"<fonts>";
    for (const std::wstring& name : fontNames_)
        out += XmlText::MakeTag(L"font", name);
    return out + L"</fonts>";
}

// 8 to 12 by one, to 28 by two, then 36, 48 and 72.
std::wstring ScanProfileMgr::GetFontSizeListXml()
{
    std::vector<int> sizes;
    for (int v = 8; v <= 72;) {
        sizes.push_back(v);
        v = v < 12 ? v + 1 : v < 28 ? v + 2 : v == 28 ? 36 : v == 36 ? 48 : v == 48 ? 72 : 73;
    }
    return itemList(L"sizes", L"size", sizes);
}

// 0 to 100 by ten.
std::wstring ScanProfileMgr::GetShadeListXml()
{
    std::vector<int> shades;
    for (int v = 0; v <= 100; v += 10)
        shades.push_back(v);
    return itemList(L"shades", L"shade", shades);
}

// The configured styles.
std::wstring ScanProfileMgr::GetFontStyleListXml() const
{
    return TranslatedItems(L"styles", L"style");
}

// The configured angles.
std::wstring ScanProfileMgr::GetAngleListXml() const
{
    return TranslatedItems(L"angles", L"angle");
}

// Every item from the first one on, its text translated.
std::wstring ScanProfileMgr::TranslatedItems(const wchar_t* key, const wchar_t* item) const
{
    std::wstring value;
    if (uiConfigMgr_ == nullptr || uiConfigMgr_->GetConfigData(L"pcscandata", key, value) < 0 ||
        value.empty())
        return {};
    MsXmlWrapper doc(value, false);
    if (!doc.IsLoaded())
        return value;
    for (xmlNode* n = doc.SelectFirst(std::wstring(L"//") + item); n != nullptr; n = n->next)
        if (n->type == XML_ELEMENT_NODE) {
            const std::wstring text = plat::fromUtf8(plat::xml::textOf(n));
            const std::wstring translated = LocalizeText(text);
            MsXmlWrapper::SetText(n, translated.empty() ? text : translated);
        }
    return plat::fromUtf8(plat::xml::serializeNode(plat::xml::rootElement(doc.GetDocument().get())));
}
