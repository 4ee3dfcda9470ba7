#include "DevIOLocalize.h"

#include <OEMFramework/COEMManager.h>

#include "DevIOConfig.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "common/StringUtil.h"
#include "localization/TranslatorFactory.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace Alert::DevIO {

namespace {

// The locales written right to left.
constexpr const wchar_t* kRightToLeft = L"ab;hb;AB;HB";

} // namespace

// Made once; never destroyed while the library is loaded.
Localize* Localize::Instance()
{
    return Singleton<Localize>::Instance();
}

// The configuration's locale and translator, then the OEM's product texts.
Localize::Localize()
{
    std::wstring text;
    if (UIConfigMgr::Instance()->GetConfigData(0, L"UI", L"Localize", text) >= 0 && !text.empty()) {
        try {
            MsXmlWrapper xml(text, false);
            if (xml.IsLoaded()) {
                std::wstring locale;
                if (xml.SelectText(L"/Localize/locale", locale) == 0 && !locale.empty())
                    locale_ = locale;
                xmlNode* node = plat::xml::selectSingle(xml.GetDocument().get(), "/Localize/translator");
                const std::wstring type =
                    node ? plat::fromUtf8(plat::xml::attributeOr(node, "type")) : std::wstring();
                const bool common = StringUtil::EqualNoCase(type, L"commonlocalize");
                if (StringUtil::EqualNoCase(type, L"xmlmap") || common)
                    translator_ = TranslatorFactory::Create(common ? L"commonlocalize" : L"xmlmap");
                if (translator_) {
                    translator_->Initialize(plat::fromUtf8(plat::xml::serializeNode(node)));
                    translator_->SetLocale(locale_);
                    if (common) {
                        locale_ = translator_->GetLocale();
                        StringUtil::ToLower(locale_);
                        rightToLeft_ = !locale_.empty() &&
                                       std::wstring(kRightToLeft).find(locale_) != std::wstring::npos;
                    }
                }
            }
        } catch (const _com_error&) {
            translator_.reset();
        }
    }
    COEMManager oem;
    oem.Initialize();
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_code", productCode_);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_name", productName_);
    oem.getPropertyValue(enAgentCategoryOEM, L"oem.properties.product_title", productTitle_);
    oem.UnInitialize();
}

} // namespace Alert::DevIO
