#include "commands/ActionInfoList.h"

#include "plat/text.h"
#include "plat/xml.h"

// Loads the first "actioninfo" and every element after it as items, appended to those held.
bool ActionInfoList::Load(const std::wstring& xml)
{
    std::unique_ptr<MsXmlWrapper> doc = ActionInfo::Parse(xml);
    if (!doc)
        return false;
    xmlNode* first = plat::xml::selectSingle(doc->GetDocument().get(), "/actions/actioninfo");
    for (xmlNode* node = first; node != nullptr; node = node->next) {
        if (!plat::xml::isElement(node))
            continue;
        auto item = std::make_unique<ActionInfo>();
        item->Load(plat::fromUtf8(plat::xml::serializeNode(node)));
        items.push_back(std::move(item));
    }
    return true;
}

// Runs every item, not stopping at a failure; an empty list gives true.
bool ActionInfoList::IsAvailable()
{
    bool all = true;
    for (auto& item : items)
        all = item->IsAvailable() && all;
    return all;
}

// Whether an item's type names a navigation of the main view, letter case aside.
bool ActionInfoList::Navigates() const
{
    return !NavigatedScreens().empty();
}

// The "screenid" of each item whose type names a navigation of the main view.
std::vector<std::wstring> ActionInfoList::NavigatedScreens() const
{
    std::vector<std::wstring> screens;
    for (const std::unique_ptr<ActionInfo>& item : items) {
        const std::string type = plat::toLowerAscii(plat::toUtf8(item->GetType()));
        if (type != "navigate" && type != "navigatewithparam")
            continue;
        auto screen = item->GetParams().find(L"screenid");
        screens.push_back(screen != item->GetParams().end() ? screen->second : std::wstring());
    }
    return screens;
}
