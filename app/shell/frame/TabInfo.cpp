#include "TabInfo.h"

#include <cwchar>

#include "UIManager.h"
#include "commands/ReqCmdMgr.h"
#include "common/MsXmlWrapper.h"
#include "localization/ILocalize.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace QVR::UI {

// Takes the requirement registry; no texts read yet.
TabInfo::TabInfo() : m_reqCmdMgr(ReqCmdMgr::Instance()) {}

TabInfo::~TabInfo() = default;

// Loads and evaluates.
bool TabInfo::Load(const std::wstring& xml)
{
    return LoadNode(xml, true);
}

// Reads the attributes, the requirement list and the action list of "/tab".
bool TabInfo::LoadNode(const std::wstring& xml, bool evaluate)
{
    MsXmlWrapper doc(xml, false);
    if (!doc.IsLoaded())
        return false;
    xmlDoc* d = doc.GetDocument().get();
    if (xmlNode* tab = plat::xml::selectSingle(d, "/tab")) {
        // A missing attribute reads as an empty text.
        auto attr = [tab](const char* name) { return plat::fromUtf8(plat::xml::attributeOr(tab, name)); };
        m_tabId = attr("id");
        m_tabName = attr("name");
        m_tabDesc = attr("desc");
        m_tabIcon = attr("icon");
        m_tabScreenId = attr("screenid");
    }
    if (xmlNode* reqmnts = plat::xml::selectSingle(d, "/tab/reqmnts"))
        m_requirements.Load(plat::fromUtf8(plat::xml::serializeNode(reqmnts)));
    if (xmlNode* actions = plat::xml::selectSingle(d, "/tab/actions"))
        m_actions.Load(plat::fromUtf8(plat::xml::serializeNode(actions)));
    if (evaluate)
        EvaluateRequirements();
    return true;
}

// The registry's verdict on the tab's requirements for the selected device.
bool TabInfo::EvaluateRequirements()
{
    m_requirementsMet = m_reqCmdMgr != nullptr && m_reqCmdMgr->Evaluate(&m_requirements);
    return m_requirementsMet;
}

// The id read as a decimal number, as far as it has digits.
int TabInfo::GetId() const
{
    return static_cast<int>(std::wcstol(m_tabId.c_str(), nullptr, 10));
}

// "<tab id=.. name=../>" with the translated name; the serialiser escapes both values.
std::wstring TabInfo::ToXml() const
{
    std::wstring name = m_tabName;
    std::wstring translated;
    if (ILocalize* localize = UIManager::Instance()->GetLocalize();
        localize != nullptr && localize->GetLocalizedString(m_tabName, translated))
        name = translated;
    plat::xml::DocPtr doc(xmlNewDoc(plat::xml::xs("1.0")));
    xmlNode* tab = xmlNewDocNode(doc.get(), nullptr, plat::xml::xs("tab"), nullptr);
    xmlDocSetRootElement(doc.get(), tab);
    plat::xml::setAttribute(tab, "id", plat::toUtf8(m_tabId));
    plat::xml::setAttribute(tab, "name", plat::toUtf8(name));
    return plat::fromUtf8(plat::xml::serializeNode(tab));
}

} // namespace QVR::UI
