#include "AlertHistoryView.h"

#include <map>
#include <sstream>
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
    std::wstring result;
    for (const auto& [key, model] : devices) {
        std::wstring text;
        GetDeviceAlertHistory(r, key, model, text);
        MsXmlWrapper history(text, false);
        if (text.empty() || !history.IsLoaded())
            continue;
        AddFormattedIp(history);
        result += LocalizeHistoryEntries(r, AlertXml::Select(history, L"/ALERTHISTORY"));
    }
    if (result.empty())
        return;
    xmlNode* element = AlertXml::Select(doc, L"alertsettings/history");
    if (element == nullptr || !AlertXml::ReplaceElementContent(element, result))
        return;
    SetHistoryAttributes(doc, AlertXml::Select(doc, L"alertsettings/history"), r);
}

// The library's document of the device for the type filter.
bool GetDeviceAlertHistory(AlertSettingsRecord& r, const std::wstring& key, const std::wstring& model,
                           std::wstring& out)
{
    AlertConfigCall call;
    auto history = call.Create<IAlertHistoryLog_CALDER>(AlertConfigCall::kAnyServer);
    if (!history)
        return true;
    BSTR content;
    if (SUCCEEDED(history->GetAlertLog(BSTR(key), BSTR(model), alertType(r.historyTypeFilter), &content)) &&
        !content.isNull()) {
        std::wstring text = content.str();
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
    for (xmlNode* log : logElements(doc))
        AlertXml::SetAttribute(log, L"Timestamp", FormatTimestamp(r, attributeOf(log, "Timestamp")));
    text = AlertXml::DocumentXml(doc);
}

// Six numbers through the locale converters.
std::wstring FormatTimestamp(AlertSettingsRecord& r, const std::wstring& raw)
{
    if (raw.empty())
        return {};
    int n[6] = {0, 0, 0, 0, 0, 0};
    std::size_t count = 0;
    std::wistringstream in(raw);
    for (std::wstring piece; count < 6 && std::getline(in, piece, L':');)
        if (!piece.empty())
            n[count++] = WideToInt(piece);
    if (!r.dateTimeConverter)
        return raw;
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
    for (xmlNode* log : logs)
        SetNodeAttribute(&doc, log, L"formattedip", value);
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
    std::wstring result;
    if (alertHistory == nullptr)
        return result;
    ILocalize* localize = r.uiManager != nullptr ? r.uiManager->GetLocalize() : nullptr;
    std::map<std::wstring, std::map<std::wstring, std::wstring>> caches;
    for (xmlNode* child = alertHistory->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && localize != nullptr) {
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
                AlertXml::SetAttribute(child, plat::fromUtf8(name), hit->second);
            }
        }
        result += AlertXml::NodeXml(child);
    }
    return result;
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
