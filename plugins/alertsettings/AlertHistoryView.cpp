#include "AlertHistoryView.h"

#include <cstdint>
#include <map>
#include <vector>

#include "AlertConfigCall.h"
#include "AlertSettingsXml.h"
#include "AlertXml.h"
#include "common/FileUtil.h"
#include "common/StringUtil.h"
#include "localization/ILocalize.h"
#include "plat/text.h"
#include "plat/xml.h"
#include "uimanager/IUIManager.h"

namespace {

// The history library's type for the filter.
ALERTTYPE alertType(const std::wstring& filter)
{
    if (StringUtil::CompareNoCase(filter, L"Device") == 0)
        return ALERT_DEVICE;
    if (StringUtil::CompareNoCase(filter, L"Toner") == 0)
        return ALERT_TONER;
    return ALERT_ALL;
}

// The first Log element and its following element siblings.
std::vector<xmlNode*> logElements(MsXmlWrapper& doc)
{
    std::vector<xmlNode*> logs;
    for (xmlNode* n = AlertXml::Select(doc, L"/ALERTHISTORY/Log"); n != nullptr; n = n->next)
        if (n->type == XML_ELEMENT_NODE)
            logs.push_back(n);
    return logs;
}

// An attribute's text, empty when absent.
std::wstring attributeOf(xmlNode* node, const char* name)
{
    std::string value;
    plat::xml::attribute(node, name, value);
    return plat::fromUtf8(value);
}

// Empties an element's children, last to first.
void removeChildren(MsXmlWrapper& doc, const std::wstring& path)
{
    xmlNode* parent = AlertXml::Select(doc, path);
    if (parent == nullptr)
        return;
    while (xmlNode* child = xmlGetLastChild(parent)) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
}

// Whether markup can carry the text: only characters XML allows.
bool xmlCharacters(const std::wstring& text)
{
    for (wchar_t c : text) {
        const auto u = static_cast<std::uint32_t>(c);
        if (u < 0x20 ? (u != 0x9 && u != 0xA && u != 0xD)
                     : ((u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF || u > 0x10FFFF))
            return false;
    }
    return true;
}

// The element's attribute of that name without a namespace, as xmlSetProp finds it; null when none.
xmlAttr* plainAttribute(xmlNode* element, const char* name)
{
    for (xmlAttr* a = element->properties; a != nullptr; a = a->next)
        if (a->ns == nullptr && xmlStrEqual(a->name, plat::xml::xs(name)))
            return a;
    return nullptr;
}

// Each Log's Timestamp through FormatTimestamp; an attribute of one text takes the new text in
// place. False when a time holds what markup cannot.
bool formatTimestamps(AlertSettingsRecord& r, MsXmlWrapper& doc)
{
    bool legal = true;
    for (xmlNode* log : logElements(doc)) {
        xmlAttr* stamp = plainAttribute(log, "Timestamp");
        xmlNode* text = stamp != nullptr && stamp->atype == 0 ? stamp->children : nullptr;
        if (text != nullptr && (text->next != nullptr || text->type != XML_TEXT_NODE))
            text = nullptr;
        const std::wstring raw = text != nullptr
                                     ? plat::fromUtf8(reinterpret_cast<const char*>(text->content))
                                     : attributeOf(log, "Timestamp");
        const std::wstring time = FormatTimestamp(r, raw);
        legal = legal && xmlCharacters(time);
        if (text == nullptr)
            AlertXml::SetAttribute(log, L"Timestamp", time);
        else if (time != raw)
            xmlNodeSetContent(text, plat::xml::xs(plat::toUtf8(time).c_str()));
    }
    return legal;
}

// Severity and Description of each entry replaced by their translations, one look-up per text;
// false when a translation holds what markup cannot.
bool localizeEntries(AlertSettingsRecord& r, xmlNode* alertHistory)
{
    ILocalize* localize = r.uiManager != nullptr ? r.uiManager->GetLocalize() : nullptr;
    if (alertHistory == nullptr || localize == nullptr)
        return true;
    bool legal = true;
    std::map<std::wstring, std::map<std::wstring, std::wstring>> caches;
    for (xmlNode* child = alertHistory->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        for (const char* name : {"Severity", "Description"}) {
            std::string utf8;
            if (!plat::xml::attribute(child, name, utf8))
                continue;
            const std::wstring value = plat::fromUtf8(utf8);
            auto& cache = caches[plat::fromUtf8(name)];
            auto hit = cache.find(value);
            if (hit == cache.end()) {
                std::wstring shown;
                if (!localize->GetLocalizedString(value, shown) || shown.empty())
                    shown = value;
                hit = cache.emplace(value, shown).first;
            }
            legal = legal && xmlCharacters(hit->second);
            AlertXml::SetAttribute(child, plat::fromUtf8(name), hit->second);
        }
    }
    return legal;
}

// Whether the document's markup would load as the document is: one plain root element (no
// declarations of a document type) whose children are elements without content, as the history
// library writes them.
bool readsAsItsMarkup(const MsXmlWrapper& doc)
{
    const xmlDoc* d = doc.GetDocument().get();
    const xmlNode* root = xmlDocGetRootElement(d);
    if (d->intSubset != nullptr || d->extSubset != nullptr || root == nullptr || d->children != root ||
        root->next != nullptr || !MsXmlWrapper::IsPlainTree(root))
        return false;
    for (const xmlNode* child = root->children; child != nullptr; child = child->next)
        if (child->type != XML_ELEMENT_NODE || child->children != nullptr)
            return false;
    return true;
}

// An entry (an element without content, its attributes of plain text, as readsAsItsMarkup holds
// them) handed to a document of the same dictionary.
void moveEntry(xmlNode* entry, xmlDoc* doc)
{
    entry->doc = doc;
    for (xmlAttr* a = entry->properties; a != nullptr; a = a->next) {
        a->doc = doc;
        for (xmlNode* text = a->children; text != nullptr; text = text->next)
            text->doc = doc;
    }
}

// The library's document of the device for the type filter; false when it gives none.
bool readDeviceHistory(AlertSettingsRecord& r, const std::wstring& key, const std::wstring& model,
                       std::wstring& text)
{
    AlertConfigCall call;
    auto history = call.Create<IAlertHistoryLog_CALDER>(AlertConfigCall::kAnyServer);
    if (!history)
        return false;
    BSTR content;
    if (FAILED(history->GetAlertLog(BSTR(key), BSTR(model), alertType(r.historyTypeFilter), &content)) ||
        content.isNull())
        return false;
    text = content.str();
    return true;
}

} // namespace

// The database file first, then the library's answer; no library, no history to show.
bool HistoryLogExists()
{
    const std::wstring db = FileUtil::GetAllUsersFolder() + L"/AlertHistory/Alerthisory.db";
    if (!FileUtil::FileExists(db))
        return false;
    AlertConfigCall call;
    auto history = call.Create<IAlertHistoryLog_CALDER>(AlertConfigCall::kAnyServer);
    if (!history)
        return false;
    short exists = 0;
    return SUCCEEDED(history->CheckLogExists(&exists)) && exists == 1;
}

// Missing now and at the build before: removed. Missing only now: kept for the next build.
void CollectRemovedDevices(AlertSettingsRecord& r)
{
    r.removedDevices.clear();
    for (auto it = r.missingDevices.begin(); it != r.missingDevices.end();) {
        if (r.currentDevices.count(it->first) == 0)
            r.removedDevices.insert(*it);
        it = r.missingDevices.erase(it);
    }
    for (const auto& [key, model] : r.previousDevices)
        if (r.currentDevices.count(key) == 0)
            r.missingDevices[key] = model;
    if (!r.removedDevices.empty())
        PurgeRemovedDeviceHistory(r);
}

// One in-process object per device.
void PurgeRemovedDeviceHistory(AlertSettingsRecord& r)
{
    AlertConfigCall call;
    if (!call.Usable())
        return;
    for (const auto& [key, model] : r.removedDevices) {
        auto history = call.Create<IAlertHistoryLog_CALDER>(CLSCTX_INPROC_SERVER);
        if (history)
            history->DeleteAlertLogsForPrinter(BSTR(key), BSTR(model));
    }
}

// The entries of every device that has a history, in key order, in place of the template's.
void BuildHistorySection(MsXmlWrapper& doc, const AlertSettingsRecord::DeviceMap& devices,
                         AlertSettingsRecord& r)
{
    HistoryEntries entries(doc);
    for (const auto& [key, model] : devices) {
        std::wstring text;
        if (readDeviceHistory(r, key, model, text))
            entries.Add(r, text);
    }
    xmlNode* element = AlertXml::Select(doc, L"alertsettings/history");
    if (element != nullptr && entries.Fill(element))
        SetHistoryAttributes(doc, element, r);
}

// The times formatted, then, for a document that reads as its markup would, the address padded and
// the texts localized in place; any other goes through its markup, as it did before the page
// took parsed entries.
void HistoryEntries::Add(AlertSettingsRecord& r, const std::wstring& text)
{
    auto doc = std::make_unique<MsXmlWrapper>(text, page_);
    if (!doc->IsLoaded())
        return;
    if (!formatTimestamps(r, *doc) || !readsAsItsMarkup(*doc)) {
        MsXmlWrapper history(AlertXml::DocumentXml(*doc), false);
        if (!history.IsLoaded())
            return;
        AddFormattedIp(history);
        devices_.push_back(
            {nullptr, nullptr, LocalizeHistoryEntries(r, AlertXml::Select(history, L"/ALERTHISTORY"))});
        return;
    }
    AddFormattedIp(*doc);
    xmlNode* history = AlertXml::Select(*doc, L"/ALERTHISTORY");
    if (!localizeEntries(r, history)) {
        devices_.push_back({nullptr, nullptr, AlertXml::ChildrenXml(history)});
        return;
    }
    devices_.push_back({std::move(doc), history, {}});
}

// The parsed entries moved in; when one document went through its markup, all of them as markup.
bool HistoryEntries::Fill(xmlNode*& element)
{
    bool markup = false, any = false;
    for (const Device& d : devices_) {
        markup = markup || !d.doc;
        any = any || (d.doc ? d.history != nullptr && d.history->children != nullptr : !d.markup.empty());
    }
    if (element == nullptr || !any)
        return false;
    try {
        if (markup) {
            std::wstring all;
            for (const Device& d : devices_)
                all += d.doc ? AlertXml::ChildrenXml(d.history) : d.markup;
            return MsXmlWrapper::ReplaceNodeXml(element, all) == 0;
        }
        if (MsXmlWrapper::ReplaceNodeXml(element, {}) != 0)
            return false;
    } catch (...) {
        return false;
    }
    // The entries move over to the element's document; names of another dictionary are taken
    // into its own.
    for (const Device& d : devices_) {
        const bool sameNames = d.history != nullptr && d.history->doc->dict == element->doc->dict;
        for (xmlNode* entry = d.history ? d.history->children : nullptr; entry != nullptr;) {
            xmlNode* next = entry->next;
            xmlUnlinkNode(entry);
            if (sameNames)
                moveEntry(entry, element->doc);
            else if (xmlDOMWrapAdoptNode(nullptr, d.history->doc, entry, element->doc, element, 0) != 0) {
                xmlFreeNode(entry);
                entry = nullptr;
            }
            if (entry != nullptr)
                xmlAddChild(element, entry);
            entry = next;
        }
    }
    devices_.clear();
    return true;
}

// The library's document of the device for the type filter.
bool GetDeviceAlertHistory(AlertSettingsRecord& r, const std::wstring& key, const std::wstring& model,
                           std::wstring& out)
{
    std::wstring text;
    if (readDeviceHistory(r, key, model, text)) {
        FormatHistoryTimestamps(r, text);
        out += text;
    }
    return true;
}

// Each Log's Timestamp through FormatTimestamp.
void FormatHistoryTimestamps(AlertSettingsRecord& r, std::wstring& text)
{
    MsXmlWrapper doc(text, false);
    if (!doc.IsLoaded())
        return;
    formatTimestamps(r, doc);
    text = AlertXml::DocumentXml(doc);
}

// Six numbers through the locale converters.
std::wstring FormatTimestamp(AlertSettingsRecord& r, const std::wstring& raw)
{
    if (raw.empty())
        return {};
    if (!r.dateTimeConverter)
        return raw;
    // The first six pieces between colons that are not empty.
    int n[6] = {0, 0, 0, 0, 0, 0};
    std::size_t count = 0;
    for (std::size_t start = 0; count < 6 && start < raw.size();) {
        std::size_t end = raw.find(L':', start);
        if (end == std::wstring::npos)
            end = raw.size();
        if (end > start)
            n[count++] = WideToInt(raw.c_str() + start);
        start = end + 1;
    }
    std::wstring date;
    if (!r.dateTimeConverter->ConvertDate(date, n[0], n[1], n[2]))
        return raw;
    std::wstring time;
    if (r.dateTimeConverter->ConvertTime(time, n[3], n[4], n[5]))
        date += L" " + time;
    return date;
}

// The first Log's ipOrPort, padded when it holds a dot, on every Log.
void AddFormattedIp(MsXmlWrapper& doc)
{
    const std::vector<xmlNode*> logs = logElements(doc);
    if (logs.empty())
        return;
    std::wstring value = attributeOf(logs.front(), "ipOrPort");
    if (value.find(L'.') != std::wstring::npos)
        value = PadIpAddress(value);
    const std::string utf8 = plat::toUtf8(value);
    for (xmlNode* log : logs)
        xmlSetProp(log, plat::xml::xs("formattedip"), plat::xml::xs(utf8.c_str()));
}

// "192.168.1.5" gives "192168001005".
std::wstring PadIpAddress(const std::wstring& address)
{
    std::wstring out;
    std::size_t start = 0;
    while (start <= address.size()) {
        std::size_t dot = address.find(L'.', start);
        if (dot == std::wstring::npos)
            dot = address.size();
        std::wstring piece = address.substr(start, dot - start);
        if (piece.size() < 3)
            piece.insert(0, 3 - piece.size(), L'0');
        out += piece;
        start = dot + 1;
    }
    return out;
}

// Severity and Description values replaced by their translations in the attributes themselves.
std::wstring LocalizeHistoryEntries(AlertSettingsRecord& r, xmlNode* alertHistory)
{
    if (alertHistory == nullptr)
        return {};
    localizeEntries(r, alertHistory);
    return AlertXml::ChildrenXml(alertHistory);
}

// UIScripts/alertlist.xml of the suite's data folder.
std::wstring GetAlertListPath()
{
    return FileUtil::GetAllUsersFolder() + L"/UIScripts/alertlist.xml";
}

// Both lists emptied and the file saved back.
void ClearAlertListStates(const std::wstring& path)
{
    MsXmlWrapper doc(path, true);
    if (!doc.IsLoaded())
        return;
    removeChildren(doc, L"//AlertList/sortedlist");
    removeChildren(doc, L"//AlertList/DevStates");
    doc.Save(path);
}
