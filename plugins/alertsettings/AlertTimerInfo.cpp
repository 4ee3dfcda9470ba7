#include "AlertTimerInfo.h"

#include <filesystem>

#include "AlertXml.h"
#include "common/FileUtil.h"
#include "common/Mutex.h"
#include "plat/keepaside.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

namespace {

const wchar_t* const kDevicePath = L"//alerttimer//DeviceAlert//mergemontask";
const wchar_t* const kEmailPath = L"//alerttimer//EmailAlert//mergemontask";

// A new file's document text.
std::wstring newFile(const std::wstring& deviceMs, const std::wstring& emailMs)
{
    auto section = [](const wchar_t* name, const std::wstring& ms) {
        return L"<" + std::wstring(name) + L"><custommontask taskid=\"\" pollinginterval=\"\"/>" +
               L"<mergemontask taskid=\"\" pollinginterval=\"" + ms + L"\"/></" + name + L">";
    };
    return L"<?xml version=\"1.0\" encoding=\"utf-8\"?><alerttimer>" + section(L"DeviceAlert", deviceMs) +
           section(L"EmailAlert", emailMs) + L"</alerttimer>";
}

// An attribute of the path's element; nothing when the element or attribute is missing.
std::optional<std::wstring> intervalOf(MsXmlWrapper& doc, const wchar_t* path)
{
    std::wstring value;
    if (doc.SelectAttribute(path, L"pollinginterval", value) != 0)
        return std::nullopt;
    return value;
}

// Whether any task element of the file records a task id.
bool recordsTask(MsXmlWrapper& doc)
{
    for (const wchar_t* path : {L"//alerttimer/*/custommontask", L"//alerttimer/*/mergemontask"}) {
        for (xmlNode* n : plat::xml::selectAll(doc.GetDocument().get(), plat::toUtf8(path))) {
            std::string id;
            if (plat::xml::attribute(n, "taskid", id) && !id.empty())
                return true;
        }
    }
    return false;
}

} // namespace

// Load, set both intervals, save; a missing or damaged file made anew.
bool AlertTimerInfo::Write(const std::wstring& path, const std::wstring& deviceMs,
                           const std::wstring& emailMs, Previous* before)
{
    Mutex mutex(false, kMutexName);
    if (!mutex.Lock(kWaitMs)) {
        plat::trace(L"AlertTimerInfo::Write: the settings mutex was not obtained");
        return false;
    }
    bool saved = false;
    MsXmlWrapper doc(path, true);
    if (doc.IsLoaded() && doc.GetDocument() && xmlDocGetRootElement(doc.GetDocument().get()) != nullptr) {
        if (before != nullptr)
            *before = {true, intervalOf(doc, kDevicePath), intervalOf(doc, kEmailPath)};
        AlertXml::SetAttribute(AlertXml::Select(doc, kDevicePath), L"pollinginterval", deviceMs);
        AlertXml::SetAttribute(AlertXml::Select(doc, kEmailPath), L"pollinginterval", emailMs);
        saved = doc.Save(path);
    } else {
        if (before != nullptr)
            *before = {};
        // A damaged file is kept aside, never lost.
        if (FileUtil::FileExists(path))
            plat::keepAside(plat::toUtf8(path));
        MsXmlWrapper fresh(newFile(deviceMs, emailMs), false);
        saved = FileUtil::CreateParentFolder(path) && fresh.Save(path);
    }
    mutex.Unlock();
    if (!saved)
        plat::trace(L"AlertTimerInfo::Write: alerttimerinfo.xml not written");
    return saved;
}

// The old intervals back, or the new file gone.
bool AlertTimerInfo::Restore(const std::wstring& path, const Previous& before)
{
    Mutex mutex(false, kMutexName);
    if (!mutex.Lock(kWaitMs))
        return false;
    bool done = true;
    MsXmlWrapper doc(path, true);
    if (doc.IsLoaded()) {
        if (!before.existed) {
            std::error_code ec;
            if (!recordsTask(doc))
                std::filesystem::remove(plat::toUtf8(path), ec);
        } else {
            if (before.deviceMs)
                AlertXml::SetAttribute(AlertXml::Select(doc, kDevicePath), L"pollinginterval",
                                       *before.deviceMs);
            if (before.emailMs)
                AlertXml::SetAttribute(AlertXml::Select(doc, kEmailPath), L"pollinginterval",
                                       *before.emailMs);
            done = doc.Save(path);
        }
    }
    mutex.Unlock();
    return done;
}
