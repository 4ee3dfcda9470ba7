#include "settings/SettingsPage.h"

#include <filesystem>
#include <list>
#include <system_error>

#include "PageText.h"
#include "UIManager.h"
#include "common/DeviceData.h"
#include "common/FunctionTrace.h"
#include "common/LogComponent.h"
#include "common/XmlText.h"
#include "localization/ILocalize.h"
#include "plat/replacefile.h"
#include "plat/text.h"
#include "settings/DeviceSettingsMgr.h"

extern std::atomic<ILogger*> g_pLogger;

namespace QVR::DevSett {

namespace {

// Appends the entries of a node's subtree, children before their parent.
void collectDependencies(DependencyEngine* engine, xmlNode* node, std::wstring& out)
{
    for (xmlNode* child : plat::xml::childElements(node))
        collectDependencies(engine, child, out);
    if (engine == nullptr)
        return;
    const std::wstring name = plat::fromUtf8(plat::xml::nameOf(node));
    if (!engine->HasRules(name))
        return;
    std::list<std::wstring> depends;
    engine->GetConditionVariables(name, depends);
    out += L"<dependency><entity>" + XmlText::Escape(name) + L"</entity><depends>";
    for (const std::wstring& d : depends)
        out += L"<depend>" + XmlText::Escape(d) + L"</depend>";
    out += L"</depends></dependency>";
}

} // namespace

// The two time labels in the user's language.
std::wstring SettingsPage::TimeLabels() const
{
    IUIManager* ui = uiManager_ != nullptr ? uiManager_ : UIManager::Instance();
    ILocalize* localize = ui->GetLocalize();
    std::wstring labels;
    for (const wchar_t* key : {L"AM", L"PM"}) {
        std::wstring text = key, translated;
        if (localize != nullptr && localize->GetLocalizedString(key, translated))
            text = translated;
        labels += std::wstring(L"<") + key + L" STRING='" +
                  PageText::ReplaceAll(XmlText::EscapeAttribute(text), L"'", L"&apos;") + L"'/>";
    }
    return labels;
}

// Keeps the parameters; the page document lies in the all-users "UIScripts" folder.
SettingsPage::SettingsPage(Parameters parameters)
    : parameters_(std::move(parameters)), pagePath_(PageText::UIScriptsPath(parameters_.file))
{
}

// Keeps the manager and registers with it.
void SettingsPage::SetManager(DeviceSettingsMgr* manager)
{
    manager_ = manager;
    if (manager != nullptr)
        manager->RegisterPage(parameters_.name, this);
}

// Keeps the UI manager.
int SettingsPage::initLogicClass(IUIManager* manager)
{
    uiManager_ = manager;
    return 1;
}

// Nothing to take down.
int SettingsPage::unInitLogicClass()
{
    return 1;
}

// Nothing to do when shown.
int SettingsPage::OnShow(const wchar_t*, wchar_t*)
{
    return 1;
}

// Nothing to do when hidden.
int SettingsPage::OnHide(const wchar_t*, wchar_t*)
{
    return 1;
}

// Load, save and default.
const std::vector<SettingsPage::Event>& SettingsPage::PlainEvents()
{
    static const std::vector<Event> events = {
        {L"PAGE_LOAD", &SettingsPage::OnPageLoad},
        {L"PAGE_SAVE", &SettingsPage::OnSave},
        {L"PAGE_DEFAULT", &SettingsPage::OnSave},
    };
    return events;
}

// The pattern's five events.
const std::vector<SettingsPage::Event>& SettingsPage::Events() const
{
    static const std::vector<Event> events = {
        {L"PAGE_LOAD", &SettingsPage::OnPageLoad},
        {L"PAGE_SAVE", &SettingsPage::OnSave},
        {L"PAGE_DEFAULT", &SettingsPage::OnSave},
        {L"PAGE_GETDEPENDENCY", &SettingsPage::OnGetDependency},
        {L"PAGE_RESOLVEDEPENDENCY", &SettingsPage::OnResolveDependency},
    };
    return events;
}

// Runs the handler of the event named exactly so.
int SettingsPage::OnEvent(const wchar_t* szControlId, const wchar_t* szEvent, const wchar_t* szData,
                          wchar_t* result)
{
    (void)szControlId;
    const std::wstring event = szEvent != nullptr ? szEvent : L"";
    const Event* found = nullptr;
    for (const Event& e : Events())
        if (event == e.name)
            found = &e;
    if (found == nullptr)
        return 0;
    return (this->*(found->handler))(szData != nullptr ? szData : L"", result);
}

// The selected device.
DeviceData SettingsPage::SelectedDevice() const
{
    return PageText::SelectedDevice(uiManager_);
}

// "//QVRInfo/<group>" or "//PrinterSettingsInfo/<group>".
std::wstring SettingsPage::GroupPath(const std::wstring& group) const
{
    return GroupPath(SelectedDevice(), group, group == parameters_.group ? parameters_.legacyGroup : L"");
}

// The group path for a device: its configuration document's group or the older document's.
std::wstring SettingsPage::GroupPath(const DeviceData& device, const std::wstring& group,
                                     const std::wstring& legacyGroup)
{
    if (device.isqvrsupported != 0)
        return L"//QVRInfo/" + group;
    return L"//PrinterSettingsInfo/" + (legacyGroup.empty() ? group : legacyGroup);
}

// The markup of the group's child nodes, comments and texts included.
std::wstring SettingsPage::GroupChildren(xmlDoc* document, const std::wstring& groupPath)
{
    std::wstring content;
    if (xmlNode* group = plat::xml::selectSingle(document, plat::toUtf8(groupPath)))
        for (xmlNode* child = group->children; child != nullptr; child = child->next)
            content += PageText::XmlOf(child);
    return content;
}

// Header, content, XMLVersion only after content, and the closing tag.
std::wstring SettingsPage::WrapPageText(xmlDoc* document, const std::wstring& content,
                                        const std::wstring& root, const std::wstring& styleSheet)
{
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"" + styleSheet +
                        L"\" type=\"text/xsl\"?><" + root + L">" + content;
    if (document != nullptr && !content.empty())
        if (xmlNode* version = plat::xml::selectSingle(document, "//XMLVersion"))
            text += PageText::XmlOf(version);
    return text + L"</" + root + L">";
}

// The group's children.
std::wstring SettingsPage::PageContent(xmlDoc* document, const std::wstring& groupPath) const
{
    return GroupChildren(document, groupPath);
}

// The page text of a device document; only the header and closing tag when it does not parse.
std::wstring SettingsPage::BuildPageText(const std::wstring& document, const std::wstring& groupPath,
                                         const std::wstring& root, const std::wstring& styleSheet) const
{
    std::shared_ptr<xmlDoc> doc = PageText::ParseDevice(manager_, document);
    return WrapPageText(doc.get(), doc ? PageContent(doc.get(), groupPath) : L"", root, styleSheet);
}

// Writes the page text through a parse, replacing any older file first so that a failed save
// never leaves another load's page to be shown.
bool SettingsPage::SavePageDocument(const std::wstring& text, const std::wstring& path)
{
    return SavePageDocument(PageText::Parse(text).doc.get(), path);
}

namespace {

// Whether a setting's or attribute's name names a secret: a password, pass code or pass phrase, a
// pre-shared or other key, an SNMP community, a secret.
bool namesSecret(const std::string& rawName)
{
    std::string name;
    for (char c : plat::toLowerAscii(rawName))
        if (c != '_' && c != '-' && c != '.')
            name += c;
    while (!name.empty() && name.back() >= '0' && name.back() <= '9')
        name.pop_back();
    for (const char* word : {"password", "passwd", "passcode", "passphrase", "psk", "community", "secret"})
        if (name.find(word) != std::string::npos)
            return true;
    return name.size() >= 3 && name.compare(name.size() - 3, 3, "key") == 0;
}

// Empties every secret below `node`: the CURRENT value and the text of a setting named as a secret,
// and every attribute named as one. A page never holds the device's secret, and an untouched field
// then sends nothing.
void blankSecrets(xmlNode* node)
{
    for (xmlNode* c : plat::xml::childElements(node)) {
        for (xmlAttr* a = c->properties; a != nullptr; a = a->next)
            if (a->name != nullptr && namesSecret(reinterpret_cast<const char*>(a->name)))
                plat::xml::setAttribute(c, reinterpret_cast<const char*>(a->name), "");
        if (namesSecret(plat::xml::nameOf(c))) {
            if (xmlHasProp(c, plat::xml::xs("CURRENT")) != nullptr)
                plat::xml::setAttribute(c, "CURRENT", "");
            for (xmlNode* t = c->children; t != nullptr;) {
                xmlNode* next = t->next;
                if (t->type == XML_TEXT_NODE || t->type == XML_CDATA_SECTION_NODE) {
                    xmlUnlinkNode(t);
                    xmlFreeNode(t);
                }
                t = next;
            }
        }
        blankSecrets(c);
    }
}

} // namespace

// Removes the old file, then writes the parsed page when there is one, without the device's secrets
// and for the user alone (0600). A page is made again from the device's document at every load, so
// its replacement does not wait for the disk.
bool SettingsPage::SavePageDocument(xmlDoc* page, const std::wstring& path)
{
    std::error_code ec;
    const std::filesystem::path file(plat::toUtf8(path));
    std::filesystem::remove(file, ec);
    if (page == nullptr)
        return false;
    std::filesystem::create_directories(file.parent_path(), ec);
    blankSecrets(xmlDocGetRootElement(page));
    const std::string bytes = plat::xml::serializeDoc(page, "UTF-8", false);
    return !bytes.empty() && plat::replaceFile(file, bytes, 0600, nullptr, plat::Flush::NoWait);
}

// Writes the page document and rebuilds the dependency document, both from one parse of the page.
bool SettingsPage::SaveToXML(const std::wstring& document)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, parameters_.name + L"::SaveToXML");
    std::wstring text =
        BuildPageText(document, GroupPath(parameters_.group), parameters_.root, parameters_.styleSheet);
    plat::xml::ParseResult page = PageText::Parse(text);
    dependencies_ = BuildDependencies(manager_ != nullptr ? &manager_->GetDependencyEngine() : nullptr,
                                      page.doc.get(), parameters_.root);
    return SavePageDocument(page.doc.get(), pagePath_);
}

// "<dependencies>" with an entry per node that has rules, or empty.
std::wstring SettingsPage::BuildDependencies(DeviceSettingsMgr* manager, const std::wstring& pageDocument,
                                             const std::wstring& rootName)
{
    return BuildDependencies(manager != nullptr ? &manager->GetDependencyEngine() : nullptr, pageDocument,
                             rootName);
}

// The same over the rules of an engine.
std::wstring SettingsPage::BuildDependencies(DependencyEngine* engine, const std::wstring& pageDocument,
                                             const std::wstring& rootName)
{
    return BuildDependencies(engine, PageText::Parse(pageDocument).doc.get(), rootName);
}

// The same over a parsed page document.
std::wstring SettingsPage::BuildDependencies(DependencyEngine* engine, xmlDoc* pageDocument,
                                             const std::wstring& rootName)
{
    xmlNode* root = pageDocument != nullptr ? xmlDocGetRootElement(pageDocument) : nullptr;
    if (!plat::xml::isElementNamed(root, plat::toUtf8(rootName)))
        return L"";
    std::wstring out = L"<dependencies>";
    collectDependencies(engine, root, out);
    return out + L"</dependencies>";
}

// The save document of page data; only the element names change, a value keeps its text.
std::wstring SettingsPage::BuildSaveDocument(const std::wstring& data, const DeviceData& device)
{
    const std::wstring values =
        device.isqvrsupported != 0 ? PageText::RenameTags(data, L"PrinterSettingsInfo", L"QVRInfo") : data;
    return L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root>" + values + L"</root>";
}

// Sends the document through the transport of the device: the upload of a network device with the
// configuration document, else the USB document or the older settings frames.
bool SettingsPage::SendDocument(DeviceSettingsMgr* manager, const DeviceData& device,
                                const std::wstring& document, std::wstring& answer, unsigned waitMs)
{
    const auto length = static_cast<std::uint32_t>(document.size());
    if (manager == nullptr || device.uniqueid < 1 || device.status == 5)
        return false;
    // The older settings frames exist only over USB: a network device without the configuration
    // document must not reach a USB device bound earlier.
    if (device.isqvrsupported == 0 && device.isusb != 1)
        return false;
    if (device.isqvrsupported == 0)
        return manager->GetDevice(device).SetDeviceSettings(document, length, waitMs);
    if (device.isusb == 1)
        return manager->GetDevice(device).SetQVRXML(document, length, waitMs);
    return manager->SetNetworkDeviceSettings(document, answer);
}

// Sends the document through the transport of the selected device and sets `result` in the answer.
int SettingsPage::SendSaveDocument(const std::wstring& document, std::wstring& answer)
{
    const bool sent = SendDocument(manager_, SelectedDevice(), document, answer);
    XmlText::SetTagValue(answer, L"result", sent ? L"TRUE" : L"FALSE");
    return sent ? 1 : 0;
}

// The save document of page data, sent, with `result` in the answer.
int SettingsPage::SaveValues(DeviceSettingsMgr* manager, const DeviceData& device, const wchar_t* data,
                             wchar_t* answer)
{
    PageText::Put(answer, L"TRUE");
    const std::wstring document = BuildSaveDocument(data != nullptr ? data : L"", device);
    if (manager == nullptr)
        return 1;
    std::wstring pageAnswer;
    const bool sent = SendDocument(manager, device, document, pageAnswer);
    XmlText::SetTagValue(pageAnswer, L"result", sent ? L"TRUE" : L"FALSE");
    PageText::Put(answer, pageAnswer);
    return sent ? 1 : 0;
}

// Builds and sends the save document.
int SettingsPage::OnPageSave(const wchar_t* data, wchar_t* answer)
{
    FunctionTrace trace(g_pLogger, &g_logCompDevSetting, parameters_.name + L"::OnPageSave");
    const DeviceData device = SelectedDevice();
    std::wstring values = data != nullptr ? data : L"";
    // The older document holds some groups under another name: the values go where it has them.
    if (device.isqvrsupported == 0 && !parameters_.legacyGroup.empty())
        values = PageText::RenameTags(values, parameters_.group, parameters_.legacyGroup);
    return SaveValues(manager_, device, values.c_str(), answer);
}

// The press document of one element under the device's top element.
bool SettingsPage::SendPressDocument(DeviceSettingsMgr* manager, const DeviceData& device,
                                     const std::wstring& name, unsigned waitMs)
{
    if (device.status == 5 || !PageText::IsElementName(name))
        return false;
    const std::wstring top = device.isqvrsupported != 0 ? L"QVRInfo" : L"PrinterSettingsInfo";
    const std::wstring document = L"<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><" + top + L"><" + name +
                                  L" CURRENT=\"PRESSED\" /></" + top + L"></root>";
    std::wstring reply;
    return SendDocument(manager, device, document, reply, waitMs);
}

// The press on the device the UI manager's locked query gives.
int SettingsPage::PressOnSelectedDevice(const std::wstring& name, unsigned usbPauseMs) const
{
    DeviceData device;
    device.uniqueid = 0;
    IUIManager* ui = uiManager_ != nullptr ? uiManager_ : UIManager::Instance();
    if (ui->GetSelectedDeviceEx(&device) != 1)
        device.uniqueid = 0;
    return SendPressDocument(manager_, device, name, device.isusb == 1 ? usbPauseMs : 0) ? 1 : 0;
}

// A whole answer, or as much of it as still parses.
void SettingsPage::PutDependencyAnswer(wchar_t* answer, const std::wstring& text)
{
    const std::size_t room = DeviceSettingsMgr::kAnswerChars - 1;
    if (text.size() <= room) {
        PageText::Put(answer, text);
        return;
    }
    const std::wstring open = L"<dependencies>", close = L"</dependencies>", entryEnd = L"</dependency>";
    if (text.rfind(open, 0) != 0) {
        PageText::Put(answer, L"");
        return;
    }
    std::size_t kept = open.size();
    for (std::size_t end = text.find(entryEnd, kept); end != std::wstring::npos;
         end = text.find(entryEnd, kept)) {
        if (end + entryEnd.size() + close.size() > room)
            break;
        kept = end + entryEnd.size();
    }
    PageText::Put(answer, text.substr(0, kept) + close);
}

// "PAGE_LOAD": the page document, then its path as the answer. A page that could not be written
// answers an empty path and 0.
int SettingsPage::OnPageLoad(const wchar_t* data, wchar_t* answer)
{
    if (!SaveToXML(data)) {
        PageText::Put(answer, L"");
        return 0;
    }
    PageText::Put(answer, pagePath_);
    return 1;
}

// "PAGE_SAVE" and "PAGE_DEFAULT".
int SettingsPage::OnSave(const wchar_t* data, wchar_t* answer)
{
    return OnPageSave(data, answer);
}

// "PAGE_GETDEPENDENCY": the dependency document.
int SettingsPage::OnGetDependency(const wchar_t*, wchar_t* answer)
{
    PutDependencyAnswer(answer, dependencies_);
    return 1;
}

// "PAGE_RESOLVEDEPENDENCY": the engine's answer for the entity under the condition.
int SettingsPage::OnResolveDependency(const wchar_t* data, wchar_t* answer)
{
    ResolveDependency(manager_, data, answer);
    return 1;
}

// Resolves "//depends/entity" under the markup of "//depends/condition"; false when the request
// names no entity (the answer then stays).
bool SettingsPage::ResolveDependency(DeviceSettingsMgr* manager, const wchar_t* data, wchar_t* answer)
{
    return ResolveDependency(manager != nullptr ? &manager->GetDependencyEngine() : nullptr, data, answer);
}

// The same over the rules of an engine.
bool SettingsPage::ResolveDependency(DependencyEngine* engine, const wchar_t* data, wchar_t* answer)
{
    plat::xml::ParseResult doc = PageText::Parse(data != nullptr ? data : L"");
    xmlNode* entity = doc ? plat::xml::selectSingle(doc.doc.get(), "//depends/entity") : nullptr;
    if (entity == nullptr)
        return false;
    const std::wstring name = plat::fromUtf8(plat::xml::textOf(entity));
    xmlNode* condition = plat::xml::selectSingle(doc.doc.get(), "//depends/condition");
    const std::wstring markup = condition != nullptr ? PageText::XmlOf(condition) : L"";
    if (engine == nullptr)
        return true;
    std::wstring out;
    engine->Resolve(name, markup, out);
    PutDependencyAnswer(answer, out);
    return true;
}

} // namespace QVR::DevSett
