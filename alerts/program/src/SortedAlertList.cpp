#include "alertcore/SortedAlertList.h"

#include <ctime>
#include <mutex>

#include "alertcore/QVRDeviceFileMgr.h"
#include "common/FileUtil.h"
#include "plat/keepaside.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "plat/xml.h"

namespace fs = std::filesystem;

namespace Alert {

namespace {

// The text without ";".
std::wstring withoutSemicolons(std::wstring text)
{
    std::erase(text, L';');
    return text;
}

// The "sortedlist" element's device elements, in order.
std::vector<xmlNode*> devicesOf(xmlNode* list)
{
    std::vector<xmlNode*> out;
    for (xmlNode* n = list != nullptr ? list->children : nullptr; n != nullptr; n = n->next)
        if (plat::xml::isElement(n))
            out.push_back(n);
    return out;
}

// The index of the entry's element among the devices; -1 when absent.
int indexOf(const std::vector<xmlNode*>& devices, const DeviceStatusEntry& entry)
{
    const bool usb = entry.device.connectionType != 0;
    const std::string name = plat::toUtf8(withoutSemicolons(entry.displayName));
    const std::string port = plat::toUtf8(usb ? entry.device.portName : entry.device.ipAddress);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (plat::xml::attributeOr(devices[i], "portname") != port)
            continue;
        if (!usb || plat::xml::attributeOr(devices[i], "name") == name)
            return static_cast<int>(i);
    }
    return -1;
}

// The file's document and its "sortedlist" element (made when missing); a file that does not load
// gives a fresh document.
struct ListFile {
    plat::xml::DocPtr doc;
    xmlNode* list = nullptr;
};

// Loads the file, or starts one with the root "AlertList".
ListFile open(const fs::path& file)
{
    ListFile f;
    plat::xml::ParseResult parsed = plat::xml::parseFile(file);
    xmlNode* root = parsed.doc ? plat::xml::rootElement(parsed.doc.get()) : nullptr;
    if (root == nullptr || plat::xml::nameOf(root) != "AlertList") {
        // A damaged file is kept aside, not overwritten.
        std::error_code ec;
        if (fs::exists(file, ec))
            plat::keepAside(file);
        f.doc = SortedAlertList::NewDocument();
        root = plat::xml::rootElement(f.doc.get());
    } else {
        f.doc = std::move(parsed.doc);
    }
    f.list = plat::xml::firstChildElement(root, "sortedlist");
    if (f.list == nullptr)
        f.list = plat::xml::appendElement(root, "sortedlist");
    return f;
}

// Saves the document; a failure is traced.
void save(const ListFile& f, const fs::path& file)
{
    std::string why;
    if (!plat::xml::saveFile(f.doc.get(), file, "UTF-8", false, &why))
        plat::tracef("SortedAlertList: %s not saved: %s", file.string().c_str(), why.c_str());
}

} // namespace

// One for the process.
std::mutex& SortedAlertList::FileLock()
{
    static std::mutex lock;
    return lock;
}

// The page folder's AlertList.xml.
std::filesystem::path SortedAlertList::DefaultFile()
{
    return plat::toPath(FileUtil::GetAllUsersFolder()) / "UIScripts" / "AlertList.xml";
}

// The shipped page's text.
plat::xml::DocPtr SortedAlertList::NewDocument()
{
    return plat::xml::parseMemory(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><?xml-stylesheet href=\"AlertList.xslt\" "
               "type=\"text/xsl\"?><AlertList><sortedlist ticks=\"3\"/><DevStates "
               "timestamp=\"\" autoclose=\"true\"/></AlertList>")
        .doc;
}

// Nothing is written over a file that is there, whatever it holds.
bool SortedAlertList::EnsureFile(const std::filesystem::path& file)
{
    std::error_code ec;
    if (fs::exists(file, ec))
        return true;
    fs::create_directories(file.parent_path(), ec);
    plat::xml::DocPtr doc = NewDocument();
    std::string why;
    if (!plat::xml::saveFile(doc.get(), file, "UTF-8", false, &why))
        plat::tracef("SortedAlertList: %s not written: %s", file.string().c_str(), why.c_str());
    return fs::exists(file, ec);
}

// The page folder's list.
SortedAlertList::SortedAlertList(ActiveItems activeItems)
    : SortedAlertList(plat::toPath(FileUtil::GetAllUsersFolder()) / "UIScripts" / "AlertList.xml",
                      std::move(activeItems))
{
}

// The given file.
SortedAlertList::SortedAlertList(fs::path file, ActiveItems activeItems)
    : file_(std::move(file)), activeItems_(std::move(activeItems))
{
}

// Searched in the file as it stands.
int SortedAlertList::FindDevice(const DeviceStatusEntry& entry)
{
    std::lock_guard<std::mutex> l(FileLock());
    plat::xml::ParseResult parsed = plat::xml::parseFile(file_);
    if (!parsed.doc)
        return -1;
    xmlNode* list = plat::xml::selectSingle(parsed.doc.get(), "//AlertList/sortedlist");
    return list != nullptr ? indexOf(devicesOf(list), entry) : -1;
}

// The element's attributes and, when the device has active items, its info children.
long SortedAlertList::AddOrUpdate(const DeviceStatusEntry& entry)
{
    const bool usb = entry.device.connectionType != 0;
    const std::wstring key = usb ? entry.device.portName : entry.device.ipAddress;
    std::vector<AlertStatusItem> items = activeItems_ ? activeItems_(key) : std::vector<AlertStatusItem>();
    const std::wstring image = GetImagePath(entry);
    std::lock_guard<std::mutex> l(FileLock());
    ListFile f = open(file_);
    const std::vector<xmlNode*> devices = devicesOf(f.list);
    const int at = indexOf(devices, entry);
    xmlNode* device =
        at >= 0 ? devices[static_cast<std::size_t>(at)] : plat::xml::appendElement(f.list, "device");
    plat::xml::setAttribute(device, "name", plat::toUtf8(withoutSemicolons(entry.displayName)));
    plat::xml::setAttribute(device, "portname", plat::toUtf8(key));
    // Its own name beside its address tells it from another of its model.
    plat::xml::setAttribute(device, "printer", plat::toUtf8(withoutSemicolons(entry.deviceName)));
    plat::xml::setAttribute(device, "timestamp", std::to_string(static_cast<unsigned>(std::time(nullptr))));
    plat::xml::setAttribute(device, "model",
                            plat::toUtf8(withoutSemicolons(entry.device.preferredModelName)));
    plat::xml::setAttribute(device, "image", plat::toUtf8(image));
    plat::xml::setAttribute(device, "isUSB", usb ? "1" : "0");
    if (!items.empty()) {
        while (device->children != nullptr) {
            xmlNode* child = device->children;
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        for (const AlertStatusItem& item : items) {
            xmlNode* info = plat::xml::appendElement(device, "info");
            plat::xml::setAttribute(info, "status", plat::toUtf8(item.message));
            const unsigned char level = item.status[0];
            if (item.valid != 0 && (level & AlertStatusItem::kInformation) == 0) {
                if ((level & AlertStatusItem::kWarning) != 0)
                    plat::xml::setAttribute(info, "type", "warning");
                else if ((level & AlertStatusItem::kError) != 0)
                    plat::xml::setAttribute(info, "type", "error");
            }
        }
    }
    save(f, file_);
    return 0;
}

// The element goes from the file, the first entry of the printer from the list.
void SortedAlertList::Remove(const DeviceStatusEntry& entry)
{
    {
        std::lock_guard<std::mutex> l(FileLock());
        plat::xml::ParseResult parsed = plat::xml::parseFile(file_);
        xmlNode* list =
            parsed.doc ? plat::xml::selectSingle(parsed.doc.get(), "//AlertList/sortedlist") : nullptr;
        const std::vector<xmlNode*> devices = devicesOf(list);
        const int at = indexOf(devices, entry);
        if (at >= 0) {
            xmlNode* gone = devices[static_cast<std::size_t>(at)];
            xmlUnlinkNode(gone);
            xmlFreeNode(gone);
            save(ListFile{std::move(parsed.doc), list}, file_);
        }
    }
    const std::wstring printer = plat::toLower(entry.device.printerName);
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (plat::toLower(it->device.printerName) == printer) {
            entries_.erase(it);
            break;
        }
}

// Entries that name a model or a status.
void SortedAlertList::WriteAll()
{
    for (const DeviceStatusEntry& entry : entries_)
        if (!entry.device.preferredModelName.empty() || !entry.statusText.empty())
            AddOrUpdate(entry);
}

// The cached picture by full path, as the bridge serves the IMG_DB folder beside the pages.
std::wstring SortedAlertList::GetImagePath(const DeviceStatusEntry& entry)
{
    QVRDeviceFileMgr files;
    files.Initialize(entry.device);
    const std::wstring path = files.GetDeviceImageFile();
    return !path.empty() && path.front() == L'/' && path.back() != L'/' ? L"file" + path : std::wstring();
}

} // namespace Alert
