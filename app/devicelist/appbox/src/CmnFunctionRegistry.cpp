#include "appbox/CmnFunctionRegistry.h"

#include "UIConfigMgr.h"
#include "common/MsXmlWrapper.h"
#include "common/Singleton.h"
#include "plat/text.h"
#include "plat/xml.h"

// The registry, created under the singleton's lock.
CmnFunctionRegistry* CmnFunctionRegistry::Instance()
{
    return Singleton<CmnFunctionRegistry>::Instance();
}

// Deletes the registry under the same lock.
void CmnFunctionRegistry::DeleteInstance()
{
    Singleton<CmnFunctionRegistry>::DestroyInstance();
}

// Files every function element of the list that loads; a later id replaces an earlier one.
bool CmnFunctionRegistry::Load()
{
    std::wstring xml;
    UIConfigMgr::Instance()->GetConfigData(L"UI", L"commonfunctions", xml);
    try {
        MsXmlWrapper doc(xml, false);
        if (!doc.IsLoaded())
            return true;
        for (xmlNode* n = plat::xml::selectSingle(doc.GetDocument().get(), "/commonfunctions/function");
             n != nullptr; n = n->next) {
            if (!plat::xml::isElement(n))
                continue;
            auto function = std::make_unique<QVR::UI::CmnFunction>();
            if (function->Load(plat::fromUtf8(plat::xml::serializeNode(n))))
                functions_[function->id] = std::move(function);
        }
    } catch (const _com_error&) {
    }
    return true;
}

// The function filed under the id.
QVR::UI::CmnFunction* CmnFunctionRegistry::Find(const std::wstring& id) const
{
    auto it = functions_.find(id);
    return it == functions_.end() ? nullptr : it->second.get();
}
