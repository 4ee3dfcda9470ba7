#include "alertcore/StateControl.h"

#include <OEMFramework/COEMManager.h>
#include <ctime>
#include <syslog.h>

#include "alertcore/SortedAlertList.h"
#include "common/FileUtil.h"
#include "launch/ProgramLaunch.h"
#include "plat/keepaside.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

namespace fs = std::filesystem;

namespace Alert {

namespace {

// The tray configurator shows its problem balloon.
void launchBalloon()
{
    std::wstring name;
    COEMManager().getPropertyValue(enAgentCategoryOEM, L"oem.paths.apppaths.properties.pennant_exe_name",
                                   name);
    if (name.empty() || name.find_first_of(L"/\\") != std::wstring::npos || name == L"..") {
        plat::trace(L"StateControl::showBallon: no tray configurator name");
        return;
    }
    const fs::path program = plat::toPath(FileUtil::GetModuleFolder()) / plat::toPath(name);
    plat::trace(L"StateControl::showBallon: " + plat::toWide(program));
    ProgramLaunch::Start(program, {L"/show_ballon", L"/i"}, {});
}

// The file's document (or a fresh one with the root "AlertList") and its root.
plat::xml::DocPtr openList(const fs::path& file, xmlNode*& root)
{
    plat::xml::ParseResult parsed = plat::xml::parseFile(file);
    root = parsed.doc ? plat::xml::rootElement(parsed.doc.get()) : nullptr;
    if (root != nullptr && plat::xml::nameOf(root) == "AlertList")
        return std::move(parsed.doc);
    std::error_code ec;
    if (parsed.doc || fs::exists(file, ec))
        plat::keepAside(file);
    plat::xml::DocPtr doc = SortedAlertList::NewDocument();
    root = plat::xml::rootElement(doc.get());
    return doc;
}

} // namespace

// The page folder's AlertList.xml.
StateControl::StateControl(Hooks hooks) : StateControl(SortedAlertList::DefaultFile(), std::move(hooks)) {}

// Missing hooks do nothing, but the balloon, which starts the tray configurator.
StateControl::StateControl(fs::path file, Hooks hooks) : file_(std::move(file)), hooks_(std::move(hooks))
{
    if (!hooks_.showBalloon)
        hooks_.showBalloon = launchBalloon;
}

// "%Y:%m:%d:%H:%M:%S" local.
std::wstring StateControl::FormatStateTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    char text[32];
    if (localtime_r(&now, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y:%m:%d:%H:%M:%S", &local) == 0)
        return {};
    return plat::fromUtf8(text);
}

// One condition into the key's current state.
HRESULT StateControl::Update(const std::wstring& key, const unsigned char status[8], const std::wstring& text,
                             const DeviceStatusEntry& entry)
{
    if (status == nullptr)
        return E_FAIL;
    AlertStatusItem item;
    std::copy(status, status + 8, item.status);
    item.valid = 1;
    item.message = text;
    item.time = FormatStateTime();
    std::lock_guard<std::recursive_mutex> l(lock_);
    bool added = false, cleared = false;
    if (SUCCEEDED(current_[key].Update(item, entry, added, cleared, ticks_)))
        return S_OK;
    if (cleared)
        removeStateLocked(key);
    return E_FAIL;
}

// The tick: one balloon at most, the program ended when nothing changed, the list is hidden and
// no alert window's device holds a job of this user's.
int StateControl::updateAllStates()
{
    plat::trace(L"StateControl::updateAllStates Start!");
    std::lock_guard<std::recursive_mutex> l(lock_);
    bool anyChange = false;
    bool balloon = false;
    std::vector<std::wstring> keys;
    for (const auto& [key, state] : current_)
        keys.push_back(key);
    for (const std::wstring& key : keys) {
        bool changed = false;
        updateState(key, changed);
        anyChange = anyChange || changed;
        if (changed && !balloon) {
            if (hooks_.alertListVisible && hooks_.alertListVisible()) {
                plat::trace(L"StateControl::updateAllStates No change in state found!");
            } else {
                plat::trace(
                    L"StateControl::updateAllStates There is change in states, calling ballon to show....!");
                balloon = true;
                hooks_.showBalloon();
            }
        }
    }
    if (autoClose_ && !anyChange) {
        plat::trace(L"StateControl::updateAllStates No change in state found, alert closing.....!");
        if (hooks_.alertListVisible && hooks_.alertListVisible())
            return 0;
        if (hooks_.jobPending && hooks_.jobPending()) {
            plat::trace(L"StateControl::updateAllStates An alert window's job is still queued");
            return 0;
        }
        if (hooks_.quit)
            hooks_.quit();
    }
    return 0;
}

// Current into stored when it holds conditions the stored state lacks, or the same ones.
void StateControl::updateState(const std::wstring& key, bool& changed)
{
    changed = false;
    DeviceAlertState current = current_[key];
    DeviceAlertState& stored = stored_[key];
    bool same = false;
    current.ContainsAll(stored, same);
    if (same || !current.items.empty()) {
        stored = current;
        changed = !same;
        notifyAlertList(stored.device);
    }
    current_[key].Clear();
}

// The device's element in the alert list's device list, then the list shown.
void StateControl::notifyAlertList(const DeviceStatusEntry& entry)
{
    SortedAlertList list(file_, [this](const std::wstring& key) { return ActiveItems(key); });
    list.Append(entry);
    list.WriteAll();
    if (hooks_.showAlertList)
        hooks_.showAlertList(entry);
}

// Every state emptied, the keys kept.
int StateControl::clearAllStates()
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (auto& [key, state] : current_)
        state.Clear();
    for (auto& [key, state] : stored_)
        state.Clear();
    return 0;
}

// A copy of the stored state.
HRESULT StateControl::getState(const std::wstring& key, DeviceAlertState& out)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    auto it = stored_.find(key);
    if (it == stored_.end())
        return E_FAIL;
    out = it->second;
    return S_OK;
}

// The stored state's items.
std::vector<AlertStatusItem> StateControl::ActiveItems(const std::wstring& key)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    auto it = stored_.find(key);
    return it != stored_.end() ? it->second.items : std::vector<AlertStatusItem>();
}

// Both states of the key emptied.
int StateControl::removeState(const std::wstring& key)
{
    std::lock_guard<std::recursive_mutex> l(lock_);
    removeStateLocked(key);
    return 0;
}

// Both states of the key emptied; the lock is held.
void StateControl::removeStateLocked(const std::wstring& key)
{
    if (auto it = current_.find(key); it != current_.end())
        it->second.Clear();
    if (auto it = stored_.find(key); it != stored_.end())
        it->second.Clear();
}

// DevStates written from the stored states, or read into them. Conditions taken since the last
// tick are the latest the devices reported: before the write they become the stored ones, and
// their devices' elements of the list, as the tick would have made them (a run that ends before
// its tick keeps what it decoded, not what it loaded).
HRESULT StateControl::SaveStates(bool load, bool save)
{
    if (!load && !save)
        return E_FAIL;
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (save) {
        SortedAlertList list(file_, [this](const std::wstring& key) { return ActiveItems(key); });
        for (auto& [key, state] : current_)
            if (!state.items.empty()) {
                stored_[key] = state;
                list.Append(state.device);
            }
        list.WriteAll();
    }
    std::lock_guard<std::mutex> file(SortedAlertList::FileLock());
    xmlNode* root = nullptr;
    plat::xml::DocPtr doc = openList(file_, root);
    xmlNode* states = plat::xml::firstChildElement(root, "DevStates");
    if (save) {
        if (states != nullptr) {
            xmlUnlinkNode(states);
            xmlFreeNode(states);
        }
        states = plat::xml::appendElement(root, "DevStates");
        plat::xml::setAttribute(states, "timestamp", plat::toUtf8(FormatStateTime()));
        plat::xml::setAttribute(states, "autoclose", autoClose_ ? "true" : "false");
        for (auto& [key, state] : stored_) {
            xmlNode* device = plat::xml::appendElement(states, "device");
            plat::xml::setAttribute(device, "name", plat::toUtf8(key));
            DeviceAlertState& written = state.items.empty() ? current_[key] : state;
            written.SerializeItems(device, false, true);
        }
        std::string why;
        if (!plat::xml::saveFile(doc.get(), file_, "UTF-8", false, &why)) {
            plat::tracef("StateControl::SaveStates: not saved: %s", why.c_str());
            // The program ends after this save: the journal is where it can still be told.
            ::syslog(LOG_ERR,
                     "alert program: the devices' alert states could not be saved (%s); those saved "
                     "before stay",
                     why.c_str());
            return E_FAIL;
        }
        return S_OK;
    }
    autoClose_ =
        states != nullptr && plat::toLowerAscii(plat::xml::attributeOr(states, "autoclose")) == "true";
    if (states == nullptr)
        return S_OK;
    for (xmlNode* device : plat::xml::childElements(states)) {
        DeviceAlertState fresh;
        fresh.expired = true;
        fresh.SerializeItems(device, true, false);
        stored_[plat::fromUtf8(plat::xml::attributeOr(device, "name"))] = fresh;
    }
    return S_OK;
}

// The list's ticks (0 when missing or no number), then the stored states.
HRESULT StateControl::LoadSortedList()
{
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        std::lock_guard<std::mutex> file(SortedAlertList::FileLock());
        plat::xml::ParseResult parsed = plat::xml::parseFile(file_);
        xmlNode* list =
            parsed.doc ? plat::xml::selectSingle(parsed.doc.get(), "//AlertList/sortedlist") : nullptr;
        const std::string text = list != nullptr ? plat::xml::attributeOr(list, "ticks") : std::string();
        ticks_ = 0;
        for (char c : text) {
            if (c < '0' || c > '9' || ticks_ > 100000)
                break;
            ticks_ = ticks_ * 10 + (c - '0');
        }
        loaded_ = true;
    }
    return SaveStates(true, false);
}

} // namespace Alert
