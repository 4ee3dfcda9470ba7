#include "AlertSettingStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Alert_CustomMon.h"
#include "Config/IConfigMgr.h"
#include "MutexHold.h"
#include "TavInfoFile.h"
#include "common/FileUtil.h"
#include "common/XmlText.h"
#include "plat/keepaside.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

namespace fs = std::filesystem;

namespace {

// The whole of a file; none when it cannot be read.
std::optional<std::string> readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The record of no stored settings: alerts while printing only, every other value 0.
_QVR_ALERT_SETTING noSettings()
{
    _QVR_ALERT_SETTING s;
    s.onPrinting_ = 1;
    return s;
}

// The node's text as a decimal number, when it has text.
void readNumber(xmlDoc* doc, const char* xpath, ULONG& value)
{
    const std::string text = plat::xml::textOf(plat::xml::selectSingle(doc, xpath));
    if (!text.empty())
        value = static_cast<ULONG>(std::strtol(text.c_str(), nullptr, 10));
}

// 1 exactly when the node's text is "1".
LONG readFlag(xmlDoc* doc, const char* xpath)
{
    return plat::xml::textOf(plat::xml::selectSingle(doc, xpath)) == "1" ? 1 : 0;
}

// A flag as "1" or "0".
std::wstring flagText(LONG v)
{
    return v != 0 ? L"1" : L"0";
}

// A number as "%d".
std::wstring numberText(ULONG v)
{
    return std::to_wstring(static_cast<int>(v));
}

// Removes one named file of the folder's AlertSetting folder, following no link on the way.
void removeNamed(const fs::path& folder, const char* name)
{
    const int dir =
        ::open((folder / "AlertSetting").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return;
    if (::unlinkat(dir, name, 0) != 0)
        plat::tracef("AlertSettingStore: %s not removed", name);
    ::close(dir);
}

} // namespace

// setting.xml of the suite's data folder and a handle of the mutex.
AlertSettingStore::AlertSettingStore()
    : file_(fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "AlertSetting" / "setting.xml"),
      mutex_(std::make_unique<Mutex>(false, kMutexName))
{
}

AlertSettingStore::~AlertSettingStore() = default;

// Every value over the defaults that a node gives.
bool AlertSettingStore::ParseSettings(std::string_view bytes, _QVR_ALERT_SETTING& s)
{
    plat::xml::ParseResult r = plat::xml::parseMemory(bytes, {.dropBlanks = true});
    if (!r)
        return false;
    xmlDoc* doc = r.doc.get();
    ULONG type = static_cast<ULONG>(s.alertType_);
    readNumber(doc, "//setting/common/pollingcount", s.ulPollingcount_);
    readNumber(doc, "//setting/common/latencytime", s.ulLatencyTime_);
    readNumber(doc, "//setting/common/pollinginterval", s.ulPollingInterval_);
    readNumber(doc, "//setting/alert/type", type);
    s.alertType_ = static_cast<INT>(type);
    s.onPrinting_ = readFlag(doc, "//setting/alert/onprinting");
    s.onError_ = readFlag(doc, "//setting/alert/onerror");
    s.onWarning_ = readFlag(doc, "//setting/alert/onwarning");
    s.emailEnabled_ = readFlag(doc, "//setting/emailalert/enabled");
    s.errorEmail_ = readFlag(doc, "//setting/emailalert/onerror");
    s.warningEmail_ = readFlag(doc, "//setting/emailalert/onwarning");
    return true;
}

// The defaults, then the file; without a readable file the no-setting record, written.
void AlertSettingStore::ReadSettings(_QVR_ALERT_SETTING& settings, _QVR_ALERT_SETTING_STATUS& status)
{
    settings = noSettings();
    settings.ulPollingInterval_ = 5000;
    status = {1, 1, 1, 1, 1, 1};
    const std::optional<std::string> bytes = readFile(file_);
    if (bytes && ParseSettings(*bytes, settings))
        return;
    if (bytes)
        plat::tracef("AlertSettingStore: %s is kept aside", plat::keepAside(file_).c_str());
    settings = noSettings();
    WriteSettings(settings);
}

// The groups in order, each value element "<name>value</name>".
std::wstring AlertSettingStore::SettingsText(const _QVR_ALERT_SETTING& s)
{
    using XmlText::MakeTag;
    auto group = [](const wchar_t* name, const std::wstring& inner) {
        return std::wstring(L"<") + name + L">" + inner + L"</" + name + L">";
    };
    return group(L"setting",
                 group(L"common", MakeTag(L"pollingcount", numberText(s.ulPollingcount_)) +
                                      MakeTag(L"latencytime", numberText(s.ulLatencyTime_)) +
                                      MakeTag(L"pollinginterval", numberText(s.ulPollingInterval_))) +
                     group(L"alert", MakeTag(L"type", numberText(static_cast<ULONG>(s.alertType_))) +
                                         MakeTag(L"onprinting", flagText(s.onPrinting_)) +
                                         MakeTag(L"onerror", flagText(s.onError_)) +
                                         MakeTag(L"onwarning", flagText(s.onWarning_))) +
                     group(L"emailalert", MakeTag(L"enabled", flagText(s.emailEnabled_)) +
                                              MakeTag(L"onerror", flagText(s.errorEmail_)) +
                                              MakeTag(L"onwarning", flagText(s.warningEmail_))));
}

// The text parsed and saved whole.
bool AlertSettingStore::WriteSettings(const _QVR_ALERT_SETTING& settings)
{
    plat::xml::ParseResult r = plat::xml::parseMemory(plat::toUtf8(SettingsText(settings)));
    if (!r)
        return false;
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    return plat::xml::saveFile(r.doc.get(), file_);
}

// Under the mutex.
bool AlertSettingStore::GetSettings(_QVR_ALERT_SETTING* settings, _QVR_ALERT_SETTING_STATUS* status)
{
    if (settings == nullptr || status == nullptr)
        return false;
    MutexHold held(*mutex_, kWaitMs);
    if (!held.ok())
        return false;
    ReadSettings(*settings, *status);
    return true;
}

// The stored values of every group whose bit is clear; the polling values stay the caller's.
void AlertSettingStore::MergeStoredSettings(_QVR_ALERT_SETTING& s, INT flag, const _QVR_ALERT_SETTING& stored)
{
    s.alertType_ = 0;
    if ((flag & 7) == 7)
        return;
    if (!(flag & QVR_ALERT_FLAG_PRINTING))
        s.onPrinting_ = stored.onPrinting_;
    if (!(flag & QVR_ALERT_FLAG_DEVICE)) {
        s.onWarning_ = stored.onWarning_;
        s.onError_ = stored.onError_;
    }
    if (!(flag & QVR_ALERT_FLAG_EMAIL)) {
        s.emailEnabled_ = stored.emailEnabled_;
        s.warningEmail_ = stored.warningEmail_;
        s.errorEmail_ = stored.errorEmail_;
    }
}

// The merged record stored, then the tasks; the old settings back when the tasks cannot follow.
bool AlertSettingStore::ApplySettings(_QVR_ALERT_SETTING* settings, INT flag)
{
    if (settings == nullptr)
        return false;
    MutexHold held(*mutex_, kWaitMs);
    if (!held.ok())
        return false;
    _QVR_ALERT_SETTING stored;
    _QVR_ALERT_SETTING_STATUS status;
    ReadSettings(stored, status);
    MergeStoredSettings(*settings, flag, stored);
    const std::vector<AlertDeviceEntry> devices =
        ReadDeviceList(settings->ulPollingcount_, settings->ulLatencyTime_, settings->ulPollingInterval_);
    if (!WriteSettings(*settings))
        return false;
    TavInfoFile info;
    if (info.Sync(*settings, devices))
        return true;
    WriteSettings(stored);
    return false;
}

// The stored settings applied again.
bool AlertSettingStore::Resync()
{
    MutexHold held(*mutex_, kWaitMs);
    if (!held.ok())
        return false;
    _QVR_ALERT_SETTING stored;
    _QVR_ALERT_SETTING_STATUS status;
    ReadSettings(stored, status);
    const std::vector<AlertDeviceEntry> devices =
        ReadDeviceList(stored.ulPollingcount_, stored.ulLatencyTime_, stored.ulPollingInterval_);
    TavInfoFile info;
    return info.Sync(stored, devices);
}

// No alert wanted for the folder's devices, then its timers; each file goes once nothing it
// records is left on the server.
bool AlertSettingStore::RemoveUserSettings(const fs::path& folder, bool spareSettings)
{
    MutexHold held(*mutex_, kWaitMs);
    if (!held.ok())
        return false;
    const _QVR_ALERT_SETTING none;
    const std::vector<AlertDeviceEntry> devices = ReadDeviceList(0, 0, 0, folder);
    TavInfoFile info(folder);
    if (info.Sync(none, devices)) {
        if (info.Recorded().empty() && info.Printers().empty())
            removeNamed(folder, "tavinfo.xml");
        if (!spareSettings)
            removeNamed(folder, "setting.xml");
    }
    bool timersGone = true;
    for (const char* node : {"DeviceAlert", "EmailAlert"}) {
        Alert_CustomMon timer(info.timerFile());
        timer.openTimers(node, false);
        timer.closeTimers(true);
        timersGone = timersGone && timer.TaskId() == 0 && timer.MergeTimer().TaskId() == 0;
    }
    if (timersGone)
        removeNamed(folder, "alerttimerinfo.xml");
    return true;
}

// Every /devicelist/printerinfo element with the polling values.
std::vector<AlertDeviceEntry> AlertSettingStore::ParseDeviceList(std::string_view bytes, ULONG pollingCount,
                                                                 ULONG latencyTime, ULONG pollingInterval)
{
    std::vector<AlertDeviceEntry> list;
    plat::xml::ParseResult r = plat::xml::parseMemory(bytes, {.dropBlanks = true});
    if (!r)
        return list;
    auto text = [](xmlNode* n, const char* name) { return plat::fromUtf8(plat::xml::attributeOr(n, name)); };
    auto flag = [](xmlNode* n, const char* name) { return plat::xml::attributeOr(n, name) == "1"; };
    for (xmlNode* n : plat::xml::selectAll(r.doc.get(), "/devicelist/printerinfo")) {
        AlertDeviceEntry e;
        e.printername = text(n, "printername");
        e.modelname = text(n, "modelname");
        e.drivername = text(n, "drivername");
        e.portname = text(n, "portname");
        e.ipaddress = text(n, "ipaddress");
        e.hostname = text(n, "hostname");
        e.isusb = flag(n, "isusb");
        e.bisfromspooler = flag(n, "bisfromspooler");
        e.displayhostname = flag(n, "displayhostname");
        e.ulPollingcount_ = pollingCount;
        e.ulLatencyTime_ = latencyTime;
        e.ulPollingInterval_ = pollingInterval;
        list.push_back(std::move(e));
    }
    return list;
}

// The configuration store's "UI"/"devicelist", or the devicelist element of the first "UI"
// section of the folder's Config.xml.
std::vector<AlertDeviceEntry> AlertSettingStore::ReadDeviceList(ULONG pollingCount, ULONG latencyTime,
                                                                ULONG pollingInterval, const fs::path& folder)
{
    std::string text;
    if (folder.empty()) {
        std::wstring value;
        if (IConfigMgr::IGetConfigData(1, L"UI", L"devicelist", value) != 0 || value.empty())
            return {};
        text = plat::toUtf8(value);
    } else {
        plat::xml::ParseResult r = plat::xml::parseDocumentFile(folder / "Config.xml");
        if (!r)
            return {};
        for (xmlNode* section : plat::xml::selectAll(r.doc.get(), "/QVRConfig/section")) {
            if (plat::xml::attributeOr(section, "id") != "UI")
                continue;
            if (xmlNode* list = plat::xml::firstChildElement(section, "devicelist"))
                text = plat::xml::serializeNode(list);
            break;
        }
    }
    return ParseDeviceList(text, pollingCount, latencyTime, pollingInterval);
}
