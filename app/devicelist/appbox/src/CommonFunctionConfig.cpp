#include "appbox/CommonFunctionConfig.h"

#include <cstdint>
#include <filesystem>

#include "UIConfigMgr.h"
#include "commands/ReqCmdMgr.h"
#include "common/MsXmlWrapper.h"
#include "plat/text.h"
#include "plat/xml.h"

const wchar_t* const CommonFunctionConfig::kEmptyArrangement =
    L"<commonfunctions><applicationbox></applicationbox><applicationlist></applicationlist></"
    L"commonfunctions>";

namespace {

const wchar_t kSection[] = L"UI";
const wchar_t kKey[] = L"commonfunctions";

// A parsed text; null when it does not parse.
std::unique_ptr<MsXmlWrapper> parse(const std::wstring& xml)
{
    try {
        auto doc = std::make_unique<MsXmlWrapper>(xml, false);
        if (doc->IsLoaded() && plat::xml::rootElement(doc->GetDocument().get()) != nullptr)
            return doc;
    } catch (const _com_error&) {
    }
    return nullptr;
}

// The root element's attributes; a missing one reads as empty.
class Attributes {
public:
    explicit Attributes(const MsXmlWrapper& doc)
    {
        MsXmlWrapper::GetAttributes(plat::xml::rootElement(doc.GetDocument().get()), map_);
    }
    // The attribute's text, empty when missing.
    std::wstring operator[](const wchar_t* name) const
    {
        auto it = map_.find(name);
        return it == map_.end() ? std::wstring() : it->second;
    }

private:
    XmlAttributeMap map_;
};

// The serialised first child element of the root with that name; empty when none.
std::wstring childXml(const MsXmlWrapper& doc, const char* name)
{
    xmlNode* child = plat::xml::firstChildElement(plat::xml::rootElement(doc.GetDocument().get()), name);
    return child ? plat::fromUtf8(plat::xml::serializeNode(child)) : std::wstring();
}

// Loads the actions of an element and its own requirements; whether it has requirements.
bool loadActions(const MsXmlWrapper& doc, FunctionInfo& info)
{
    std::wstring actions = childXml(doc, "actions");
    if (actions.empty())
        return false;
    info.actions.Load(actions);
    xmlNode* reqmnts = plat::xml::selectSingle(doc.GetDocument().get(), "/function/actions/reqmnts");
    if (reqmnts == nullptr)
        return false;
    info.requirements.Load(plat::fromUtf8(plat::xml::serializeNode(reqmnts)));
    return true;
}

// The function elements of a section: the first and each element sibling after it.
std::vector<xmlNode*> sectionFunctions(xmlDoc* doc, const char* xpath)
{
    std::vector<xmlNode*> out;
    for (xmlNode* n = plat::xml::selectSingle(doc, xpath); n != nullptr; n = n->next)
        if (plat::xml::isElement(n))
            out.push_back(n);
    return out;
}

// Sets an attribute from wide text.
void setAttribute(xmlNode* node, const char* name, const std::wstring& value)
{
    xmlSetProp(node, plat::xml::xs(name), plat::xml::xs(plat::toUtf8(value).c_str()));
}

// "1" or "0".
std::wstring flag(bool value)
{
    return value ? L"1" : L"0";
}

} // namespace

// Empty maps and sets over the process's configuration and requirement checks.
CommonFunctionConfig::CommonFunctionConfig()
    : config_(UIConfigMgr::Instance()), reqCmdMgr_(ReqCmdMgr::Instance())
{
}

CommonFunctionConfig::~CommonFunctionConfig() = default;

// Reads the built-in list; a missing or empty one changes nothing.
void CommonFunctionConfig::LoadCommonFunctions()
{
    std::wstring xml;
    if (config_->GetConfigData(kSection, kKey, xml) >= 0 && !xml.empty())
        ParseCommonFunctions(xml);
}

// Empties the entries and adds every function element of the list, once it parses.
void CommonFunctionConfig::ParseCommonFunctions(const std::wstring& xml)
{
    std::unique_ptr<MsXmlWrapper> doc = parse(xml);
    if (!doc)
        return;
    entries_.clear();
    for (xmlNode* n : sectionFunctions(doc->GetDocument().get(), "/commonfunctions/function"))
        ParseCommonFunction(plat::fromUtf8(plat::xml::serializeNode(n)));
}

// Builds a built-in record; one whose requirements fail is not offered.
void CommonFunctionConfig::ParseCommonFunction(const std::wstring& xml)
{
    std::unique_ptr<MsXmlWrapper> doc = parse(xml);
    if (!doc)
        return;
    Attributes attr(*doc);
    auto info = std::make_shared<FunctionInfo>();
    info->id = attr[L"id"];
    info->name = attr[L"name"];
    info->desc = attr[L"desc"];
    info->icon = attr[L"icon"];
    info->inAppList = false;
    info->inAppBox = true;
    info->isLocalized = appbox::AttributeIsOne(attr[L"islocalized"]);
    info->showInHome = appbox::AttributeIsOne(attr[L"showinhome"]);
    info->displayName = info->isLocalized ? appbox::Translated(info->name) : info->name;
    info->isUnremovableApp = info->id == L"ORDER_SUPPLY";
    info->isQvrCommonApp = true;
    info->position = -1;
    if (loadActions(*doc, *info) && !reqCmdMgr_->Evaluate(&info->requirements))
        return;
    info->isAvailable = true;
    entries_[info->displayName] = std::move(info);
}

// Reads the arrangement; missing, empty or without a box entry it is rebuilt from the entries.
void CommonFunctionConfig::LoadUserFunctions()
{
    std::wstring xml;
    if (config_->GetUserConfigData(kSection, kKey, xml) < 0 || xml.empty()) {
        RebuildAndStore(kEmptyArrangement);
        return;
    }
    if (!Load(xml))
        RebuildAndStore(xml);
}

// Applies both sections, then places the entries the arrangement does not name.
bool CommonFunctionConfig::Load(const std::wstring& xml)
{
    droppedListPositions_.clear();
    droppedBoxPositions_.clear();
    bool result = true;
    std::unique_ptr<MsXmlWrapper> doc = parse(xml);
    // What does not parse is kept in the store: the user's programs in it are not overwritten.
    keepStored_ = !doc;
    if (doc) {
        xmlDoc* d = doc->GetDocument().get();
        std::vector<xmlNode*> box = sectionFunctions(d, "/commonfunctions/applicationbox/function");
        if (box.empty())
            result = false;
        for (xmlNode* n : box)
            ParseUserFunction(plat::fromUtf8(plat::xml::serializeNode(n)), true);
        for (xmlNode* n : sectionFunctions(d, "/commonfunctions/applicationlist/function"))
            ParseUserFunction(plat::fromUtf8(plat::xml::serializeNode(n)), false);
    }
    if (result) {
        AssignMissingPositions();
        ClosePositionGaps();
    }
    return result;
}

// Places a named built-in, or adds a user program whose file or requirements hold.
void CommonFunctionConfig::ParseUserFunction(const std::wstring& xml, bool inBox)
{
    std::unique_ptr<MsXmlWrapper> doc = parse(xml);
    if (!doc)
        return;
    Attributes attr(*doc);
    std::set<int>& dropped = inBox ? droppedBoxPositions_ : droppedListPositions_;
    std::int32_t position = appbox::AttributeNumber(attr[L"position"]);
    if (appbox::AttributeFlag(attr[L"isqvrcommonapp"])) {
        std::wstring key =
            appbox::AttributeIsOne(attr[L"islocalized"]) ? appbox::Translated(attr[L"name"]) : attr[L"name"];
        auto it = entries_.find(key);
        if (it == entries_.end()) {
            dropped.insert(position);
            return;
        }
        it->second->inAppBox = inBox;
        it->second->inAppList = !inBox;
        it->second->position = position;
        return;
    }
    bool directLaunch = appbox::AttributeFlag(attr[L"isdirectlaunch"]);
    std::wstring path = attr[L"applicationpath"];
    if (directLaunch) {
        std::error_code ec;
        if (path.empty() || !std::filesystem::exists(std::filesystem::path(plat::toUtf8(path)), ec)) {
            dropped.insert(position);
            return;
        }
    }
    auto info = std::make_shared<FunctionInfo>();
    info->applicationPath = path;
    info->isQvrCommonApp = false;
    info->isDirectLaunch = directLaunch;
    info->id = attr[L"id"];
    if (std::int32_t number = appbox::AttributeNumber(info->id); number > LastFunctionId)
        LastFunctionId = number;
    info->name = attr[L"name"];
    info->desc = attr[L"desc"];
    info->icon = attr[L"icon"];
    info->isUnremovableApp = appbox::AttributeFlag(attr[L"isunremovableapp"]);
    info->position = position;
    info->isUserAddedApp = appbox::AttributeFlag(attr[L"isuseraddedapp"]);
    info->inAppBox = inBox;
    info->inAppList = !inBox;
    info->isLocalized = appbox::AttributeIsOne(attr[L"islocalized"]);
    info->showInHome = appbox::AttributeIsOne(attr[L"showinhome"]);
    info->displayName = info->isLocalized ? appbox::Translated(info->name) : info->name;
    if (!directLaunch && loadActions(*doc, *info) && !reqCmdMgr_->Evaluate(&info->requirements)) {
        dropped.insert(position);
        return;
    }
    info->isAvailable = true;
    entries_[info->name] = std::move(info);
}

// Entries at -1 get the places after the largest of both sections, in key order.
void CommonFunctionConfig::AssignMissingPositions()
{
    std::int32_t largest = 0;
    for (const auto& [key, info] : entries_)
        largest = std::max(largest, info->position);
    // A stored place at the top of the range is not passed: later entries share it.
    for (auto& [key, info] : entries_)
        if (info->position == -1)
            info->position = largest < INT32_MAX ? ++largest : largest;
}

// Moves every entry down by the refused places of its section before it.
void CommonFunctionConfig::ClosePositionGaps()
{
    for (auto& [key, info] : entries_) {
        const std::set<int>& dropped = info->inAppBox ? droppedBoxPositions_ : droppedListPositions_;
        auto below = std::distance(dropped.begin(), dropped.lower_bound(info->position));
        info->position -= static_cast<std::int32_t>(below);
    }
}

// Writes every entry in key order into the empty arrangement and stores it.
void CommonFunctionConfig::Store()
{
    std::unique_ptr<MsXmlWrapper> doc = parse(kEmptyArrangement);
    xmlDoc* d = doc->GetDocument().get();
    xmlNode* box = plat::xml::selectSingle(d, "/commonfunctions/applicationbox");
    xmlNode* list = plat::xml::selectSingle(d, "/commonfunctions/applicationlist");
    for (auto& [key, info] : entries_)
        WriteFunction(*info, info->inAppBox ? box : list, d);
    StoreText(plat::fromUtf8(plat::xml::serializeNode(plat::xml::rootElement(d))));
}

// Numbers each section from 1 in key order and appends the entries to the base document.
void CommonFunctionConfig::RebuildAndStore(const std::wstring& base)
{
    std::unique_ptr<MsXmlWrapper> doc = parse(base);
    if (!doc)
        return;
    xmlDoc* d = doc->GetDocument().get();
    xmlNode* box = plat::xml::selectSingle(d, "/commonfunctions/applicationbox");
    xmlNode* list = plat::xml::selectSingle(d, "/commonfunctions/applicationlist");
    std::int32_t boxCounter = 1;
    std::int32_t listCounter = 1;
    for (auto& [key, info] : entries_) {
        info->position = info->inAppBox ? boxCounter++ : listCounter++;
        WriteFunction(*info, info->inAppBox ? box : list, d);
    }
    keepStored_ = false;
    StoreText(plat::fromUtf8(plat::xml::serializeNode(plat::xml::rootElement(d))));
}

// Appends a function element with the twelve attributes; an entry without an id takes a new one.
void CommonFunctionConfig::WriteFunction(FunctionInfo& info, _xmlNode* section, _xmlDoc* doc)
{
    if (section == nullptr || doc == nullptr)
        return;
    xmlNode* node = xmlNewChild(section, nullptr, plat::xml::xs("function"), nullptr);
    if (info.id.empty())
        // The record keeps its id, so later stores write the same one.
        info.id = std::to_wstring(++LastFunctionId);
    setAttribute(node, "id", info.id);
    setAttribute(node, "name", info.name);
    setAttribute(node, "desc", info.desc);
    setAttribute(node, "icon", info.icon);
    setAttribute(node, "applicationpath", info.applicationPath);
    setAttribute(node, "isuseraddedapp", flag(info.isUserAddedApp));
    setAttribute(node, "isqvrcommonapp", flag(info.isQvrCommonApp));
    setAttribute(node, "isdirectlaunch", flag(info.isDirectLaunch));
    setAttribute(node, "isunremovableapp", flag(info.isUnremovableApp));
    setAttribute(node, "position", std::to_wstring(info.position));
    setAttribute(node, "islocalized", flag(info.isLocalized));
    setAttribute(node, "showinhome", flag(info.showInHome));
}

// Sets the user's arrangement; the result is not examined.
void CommonFunctionConfig::StoreText(const std::wstring& xml)
{
    if (keepStored_)
        return;
    std::wstring value = xml;
    config_->SetUserConfigData(kSection, kKey, value);
}
