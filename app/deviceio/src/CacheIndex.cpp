#include "deviceio/CacheIndex.h"

#include "common/CriticalSection.h"
#include "common/CriticalSectionLock.h"
#include "common/FileUtil.h"
#include "common/StringUtil.h"

#include <plat/keepaside.h>
#include <plat/text.h>
#include <plat/trace.h>
#include <plat/xml.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
namespace px = plat::xml;

namespace QVR::DeviceIO {

namespace {

// The index lock: one load-change-save of the file at a time in this process.
CriticalSection& indexLock()
{
    static CriticalSection section;
    return section;
}

const char* const kKindNames[] = {"devImage", "devCap", "devSM"};

// The element name of a document kind; null for an unknown kind.
const char* kindElement(int kind)
{
    switch (kind) {
    case CacheIndex::kStatusMonitor:
        return "devSM";
    case CacheIndex::kPicture:
        return "devImage";
    case CacheIndex::kCapabilities:
        return "devCap";
    default:
        return nullptr;
    }
}

// An attribute as wide text; empty when absent.
std::wstring attribute(const xmlNode* n, const char* name)
{
    return plat::fromUtf8(px::attributeOr(n, name));
}

// Appends an element with the three key attributes, empty.
xmlNode* appendKindElement(xmlNode* parent, const char* name)
{
    xmlNode* e = px::appendElement(parent, name);
    for (const char* a : {"fw_version", "lastboottime", "lastupdatedtime"})
        px::setAttribute(e, a, "");
    return e;
}

// Writes the keys into a kind element.
void writeKeys(xmlNode* e, const CacheEntryKeys& keys)
{
    px::setAttribute(e, "fw_version", plat::toUtf8(keys.firmwareVersion));
    px::setAttribute(e, "lastboottime", plat::toUtf8(keys.lastBootTime));
    px::setAttribute(e, "lastupdatedtime", plat::toUtf8(keys.lastUpdateTime));
}

// What identifies one state of the index file: a rewrite in place moves the times, a replacement
// the inode, and a time set back by hand still moves the change time.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    // Whether both stamps describe the same state.
    bool operator==(const FileStamp& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// The stamp of a stat result.
FileStamp stampOf(const struct stat& st)
{
    FileStamp s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return s;
}

// Nanoseconds of a time.
long long nanos(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Whether a stamp taken at `now` stands for the file's content: a write within the file system's
// time granularity of the stamp could leave every field as it was, so a file that changed that
// recently is read again the next time (whole-second stamps get two seconds, others 50 ms).
bool settled(const FileStamp& s, const timespec& now)
{
    const bool coarse = s.modified.tv_nsec == 0 && s.changed.tv_nsec == 0;
    const long long margin = coarse ? 2000000000LL : 50000000LL;
    const long long latest = std::max(nanos(s.modified), nanos(s.changed));
    return nanos(now) - latest > margin;
}

// The index document of one state of the file, with its device elements by unique name.
struct Snapshot {
    std::wstring path;
    FileStamp stamp;
    bool valid = false;    // describes the file at `path` as last seen
    bool trusted = false;  // an equal stamp means equal content
    bool present = false;  // the file exists
    bool readable = false; // it parsed
    px::DocPtr doc;
    std::unordered_map<std::string, std::vector<xmlNode*>> byName; // in document order
};

// The process's one snapshot, guarded by the index lock.
Snapshot& snapshot()
{
    static Snapshot s;
    return s;
}

// The "devices" element of the document; null when the document has none.
xmlNode* devicesOf(xmlDoc* doc)
{
    xmlNode* root = px::rootElement(doc);
    return px::isElementNamed(root, "cachemgr") ? px::firstChildElement(root, "devices") : nullptr;
}

// Indexes the device elements of the document by their unique names.
void indexDevices(Snapshot& s)
{
    s.byName.clear();
    for (xmlNode* d : px::childElements(devicesOf(s.doc.get())))
        s.byName[px::attributeOr(d, "uniquename")].push_back(d);
}

// Reads the whole file behind a descriptor; false on a read error.
bool readAll(int fd, std::string& bytes)
{
    char buf[65536];
    for (;;) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.append(buf, static_cast<std::size_t>(got));
    }
}

// Loads the index file into a fresh snapshot; a missing or broken file gives no document.
void load(Snapshot& s, const std::wstring& path)
{
    s = Snapshot{};
    s.path = path;
    s.valid = true;
    if (path.empty())
        return;
    const std::string file = plat::toUtf8(path);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        s.present = errno != ENOENT && errno != ENOTDIR;
        s.trusted = !s.present; // a missing file stays missing until a stat finds it
        if (!s.present)
            return;
        plat::trace("CacheMgr.xml does not load: cannot open");
        return;
    }
    struct stat st {};
    std::string bytes;
    const bool read = ::fstat(fd, &st) == 0 && readAll(fd, bytes);
    ::close(fd);
    s.present = true;
    if (!read) {
        plat::trace("CacheMgr.xml does not load: cannot read");
        return;
    }
    s.stamp = stampOf(st);
    s.trusted = settled(s.stamp, now);
    px::ParseOptions opt;
    opt.dropBlanks = true;
    px::ParseResult r = px::parseMemory(bytes, opt, file.c_str());
    if (!r) {
        plat::trace("CacheMgr.xml does not load: " + r.firstError());
        return;
    }
    s.doc = std::move(r.doc);
    s.readable = true;
    indexDevices(s);
}

// The snapshot of the index file as it is now: the kept one while the file is unchanged.
Snapshot& current(const std::wstring& path)
{
    Snapshot& s = snapshot();
    if (s.valid && s.trusted && s.path == path) {
        struct stat st {};
        FileStamp now;
        if (::stat(plat::toUtf8(path).c_str(), &st) == 0)
            now = stampOf(st);
        else if (errno != ENOENT && errno != ENOTDIR)
            now.exists = true; // unknown: never equal to a kept stamp of a missing file
        if (now == s.stamp)
            return s;
    }
    load(s, path);
    return s;
}

// Forgets the snapshot after the document was changed in memory.
void forget()
{
    snapshot() = Snapshot{};
}

// Makes sure the document has "cachemgr" with "devices"; returns "devices".
xmlNode* ensureDevices(px::DocPtr& doc)
{
    if (!doc)
        doc.reset(xmlNewDoc(px::xs("1.0")));
    xmlNode* root = px::rootElement(doc.get());
    if (!px::isElementNamed(root, "cachemgr")) {
        if (root)
            return nullptr; // another document: leave it alone
        root = xmlNewNode(nullptr, px::xs("cachemgr"));
        xmlDocSetRootElement(doc.get(), root);
    }
    xmlNode* devices = px::firstChildElement(root, "devices");
    if (!devices)
        devices = px::appendElement(root, "devices");
    return devices;
}

// Moves an index file that does not parse out of the way, so a fresh one never overwrites it.
void keepAside(const std::wstring& path)
{
    fs::path aside = plat::keepAside(fs::path(plat::toUtf8(path)));
    plat::trace(aside.empty() ? std::string("CacheMgr.xml could not be kept aside")
                              : "CacheMgr.xml kept aside as " + aside.filename().string());
}

// The device elements of a name in document order; null when none.
const std::vector<xmlNode*>* devicesNamed(const Snapshot& s, const std::wstring& name)
{
    auto it = s.byName.find(plat::toUtf8(name));
    return it == s.byName.end() ? nullptr : &it->second;
}

// Fills the keys from the first device element of the name that has the kind; see ReadEntry.
HRESULT readFrom(const Snapshot& s, const std::wstring& name, int kind, CacheEntryKeys& keys)
{
    const char* kindName = kindElement(kind);
    const std::vector<xmlNode*>* devices = devicesNamed(s, name);
    if (!devices || !kindName)
        return CacheIndex::kNotFound;
    for (xmlNode* d : *devices) {
        keys.isUsb = StringUtil::CompareNoCase(attribute(d, "type"), L"usb") == 0;
        for (xmlNode* group : px::childElements(d)) {
            if (xmlNode* e = px::firstChildElement(group, kindName)) {
                keys.firmwareVersion = attribute(e, "fw_version");
                keys.lastBootTime = attribute(e, "lastboottime");
                keys.lastUpdateTime = attribute(e, "lastupdatedtime");
                return S_OK;
            }
        }
    }
    return CacheIndex::kNotFound;
}

// Writes the keys into the document; see UpdateEntry. True when the document changed.
bool updateIn(Snapshot& s, xmlNode* devices, const std::wstring& name, int kind, const CacheEntryKeys& keys,
              bool newEntry)
{
    const char* kindName = kindElement(kind);
    if (!devices || !kindName)
        return false;
    bool changed = false;
    const std::vector<xmlNode*>* named = devicesNamed(s, name);
    if (named) {
        for (xmlNode* d : *named) {
            if (xmlNode* e = px::firstChildElement(px::firstChildElement(d, "keyidentifiers"), kindName)) {
                writeKeys(e, keys);
                changed = true;
            }
        }
    }
    if (changed || !newEntry)
        return changed;
    if (named && !named->empty()) {
        // A device element that lacks the kind is completed instead of doubled.
        xmlNode* group = px::firstChildElement(named->front(), "keyidentifiers");
        if (!group)
            group = px::appendElement(named->front(), "keyidentifiers");
        writeKeys(appendKindElement(group, kindName), keys);
        return true;
    }
    xmlNode* d = px::appendElement(devices, "device");
    px::setAttribute(d, "uniquename", plat::toUtf8(name));
    px::setAttribute(d, "type", keys.isUsb ? "usb" : "nw");
    xmlNode* group = px::appendElement(d, "keyidentifiers");
    for (const char* k : kKindNames) {
        xmlNode* e = appendKindElement(group, k);
        if (std::string(k) == kindName)
            writeKeys(e, keys);
    }
    return true;
}

// Saves the document over the index file through a temporary file and a rename.
void save(const px::DocPtr& doc, const std::wstring& path)
{
    fs::path p(plat::toUtf8(path));
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::string why;
    if (!px::saveFile(doc.get(), p, "UTF-8", true, &why))
        plat::trace("CacheMgr.xml not saved: " + why);
}

// Writes the keys into the kept document and saves it; the snapshot is read anew afterwards.
void writeBack(Snapshot& s, const std::wstring& name, int kind, const CacheEntryKeys& keys, bool newEntry)
{
    xmlNode* devices = newEntry ? ensureDevices(s.doc) : devicesOf(s.doc.get());
    const bool changed = updateIn(s, devices, name, kind, keys, newEntry);
    if (changed) {
        if (s.present && !s.readable)
            keepAside(s.path);
        save(s.doc, s.path);
    }
    if (changed || newEntry)
        forget();
}

} // namespace

// Composes the index path under the suite's data folder; reads nothing.
CacheIndex::CacheIndex()
{
    std::wstring folder = FileUtil::GetAllUsersFolder();
    if (!folder.empty())
        m_path = folder + L"/UIScripts/CacheMgr.xml";
}

CacheIndex::~CacheIndex() = default;

// Looks up the keys of one device and kind; the file is only read.
HRESULT CacheIndex::ReadEntry(const std::wstring& uniqueName, int kind, CacheEntryKeys& keys)
{
    if (uniqueName.empty() || !kindElement(kind))
        return kNotFound;
    CriticalSectionLock lock(indexLock());
    return readFrom(current(m_path), uniqueName, kind, keys);
}

// Writes the keys of one device and kind and saves the file when something changed.
HRESULT CacheIndex::UpdateEntry(const std::wstring& uniqueName, int kind, const CacheEntryKeys& keys,
                                bool newEntry)
{
    if (uniqueName.empty() || !kindElement(kind) || m_path.empty())
        return E_FAIL;
    CriticalSectionLock lock(indexLock());
    writeBack(current(m_path), uniqueName, kind, keys, newEntry);
    return E_FAIL;
}

// Reads, compares and, when the copy is stale, rewrites the entry in one hold of the index lock.
bool CacheIndex::NeedsRefresh(const std::wstring& uniqueName, int kind, const CacheEntryKeys& present)
{
    if (uniqueName.empty() || !kindElement(kind))
        return true;
    CriticalSectionLock lock(indexLock());
    Snapshot& s = current(m_path);
    CacheEntryKeys stored;
    if (readFrom(s, uniqueName, kind, stored) == S_OK && stored.Matches(present))
        return false;
    if (!m_path.empty())
        writeBack(s, uniqueName, kind, present, true);
    return true;
}

} // namespace QVR::DeviceIO
