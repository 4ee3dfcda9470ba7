#include "deviceio/CacheIndex.h"

#include "common/CriticalSection.h"
#include "common/CriticalSectionLock.h"
#include "common/FileUtil.h"
#include "common/StringUtil.h"

#include <plat/text.h>
#include <plat/trace.h>
#include <plat/xml.h>

#include <libxml/tree.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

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

// Whether the element is named exactly `name`.
bool named(const xmlNode* n, const char* name)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, plat::xml::xs(name)) == 0;
}

// An attribute as wide text; empty when absent.
std::wstring attribute(xmlNode* n, const char* name)
{
    xmlChar* v = xmlGetProp(n, plat::xml::xs(name));
    std::wstring out = plat::fromUtf8(plat::xml::str(v));
    xmlFree(v);
    return out;
}

// Sets an attribute from wide text.
void setAttribute(xmlNode* n, const char* name, const std::wstring& value)
{
    xmlSetProp(n, plat::xml::xs(name), plat::xml::xs(plat::toUtf8(value).c_str()));
}

// The first child element with the name; null when none.
xmlNode* childNamed(xmlNode* parent, const char* name)
{
    for (xmlNode* c = parent ? parent->children : nullptr; c; c = c->next)
        if (named(c, name))
            return c;
    return nullptr;
}

// Appends an element with the three key attributes, empty.
xmlNode* appendKindElement(xmlNode* parent, const char* name)
{
    xmlNode* e = xmlNewChild(parent, nullptr, plat::xml::xs(name), nullptr);
    for (const char* a : {"fw_version", "lastboottime", "lastupdatedtime"})
        xmlSetProp(e, plat::xml::xs(a), plat::xml::xs(""));
    return e;
}

// Writes the keys into a kind element.
void writeKeys(xmlNode* e, const CacheEntryKeys& keys)
{
    setAttribute(e, "fw_version", keys.firmwareVersion);
    setAttribute(e, "lastboottime", keys.lastBootTime);
    setAttribute(e, "lastupdatedtime", keys.lastUpdateTime);
}

// The index document as loaded for one operation.
struct Loaded {
    plat::xml::DocPtr doc;
    bool present = false;  // the file exists
    bool readable = false; // it parsed
};

// Loads the index file; a missing or broken file gives no document.
Loaded load(const std::wstring& path)
{
    Loaded l;
    if (path.empty())
        return l;
    fs::path p(plat::toUtf8(path));
    std::error_code ec;
    l.present = fs::exists(p, ec);
    if (!l.present)
        return l;
    plat::xml::ParseOptions opt;
    opt.dropBlanks = true;
    plat::xml::ParseResult r = plat::xml::parseFile(p, opt);
    if (!r) {
        plat::trace("CacheMgr.xml does not load: " + r.firstError());
        return l;
    }
    l.doc = std::move(r.doc);
    l.readable = true;
    return l;
}

// The "devices" element of the document; null when the document has none.
xmlNode* devicesOf(xmlDoc* doc)
{
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    return named(root, "cachemgr") ? childNamed(root, "devices") : nullptr;
}

// Makes sure the document has "cachemgr" with "devices"; returns "devices".
xmlNode* ensureDevices(plat::xml::DocPtr& doc)
{
    if (!doc)
        doc.reset(xmlNewDoc(plat::xml::xs("1.0")));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!named(root, "cachemgr")) {
        if (root)
            return nullptr; // another document: leave it alone
        root = xmlNewNode(nullptr, plat::xml::xs("cachemgr"));
        xmlDocSetRootElement(doc.get(), root);
    }
    xmlNode* devices = childNamed(root, "devices");
    if (!devices)
        devices = xmlNewChild(root, nullptr, plat::xml::xs("devices"), nullptr);
    return devices;
}

// Moves an index file that does not parse out of the way, so a fresh one never overwrites it.
void keepAside(const std::wstring& path)
{
    fs::path p(plat::toUtf8(path));
    fs::path aside = p;
    aside += ".bad";
    std::error_code ec;
    for (int n = 1; fs::exists(aside, ec) && n < 1000; ++n) {
        aside = p;
        aside += ".bad." + std::to_string(n);
    }
    fs::rename(p, aside, ec);
    plat::trace("CacheMgr.xml kept aside as " + aside.filename().string() + (ec ? " (failed)" : ""));
}

// Fills the keys from the first device element of the name that has the kind; see ReadEntry.
HRESULT readFrom(xmlNode* devices, const std::wstring& name, int kind, CacheEntryKeys& keys)
{
    const char* kindName = kindElement(kind);
    if (!devices || !kindName)
        return CacheIndex::kNotFound;
    std::string wanted = plat::toUtf8(name);
    for (xmlNode* d = devices->children; d; d = d->next) {
        if (d->type != XML_ELEMENT_NODE || plat::toUtf8(attribute(d, "uniquename")) != wanted)
            continue;
        keys.isUsb = StringUtil::CompareNoCase(attribute(d, "type"), L"usb") == 0;
        for (xmlNode* group = d->children; group; group = group->next) {
            if (group->type != XML_ELEMENT_NODE)
                continue;
            for (xmlNode* e = group->children; e; e = e->next) {
                if (!named(e, kindName))
                    continue;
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
bool updateIn(xmlNode* devices, const std::wstring& name, int kind, const CacheEntryKeys& keys, bool newEntry)
{
    const char* kindName = kindElement(kind);
    if (!devices || !kindName)
        return false;
    std::string wanted = plat::toUtf8(name);
    bool changed = false;
    xmlNode* firstMatch = nullptr;
    for (xmlNode* d = devices->children; d; d = d->next) {
        if (d->type != XML_ELEMENT_NODE || plat::toUtf8(attribute(d, "uniquename")) != wanted)
            continue;
        if (!firstMatch)
            firstMatch = d;
        if (xmlNode* e = childNamed(childNamed(d, "keyidentifiers"), kindName)) {
            writeKeys(e, keys);
            changed = true;
        }
    }
    if (changed || !newEntry)
        return changed;
    if (firstMatch) {
        // A device element that lacks the kind is completed instead of doubled.
        xmlNode* group = childNamed(firstMatch, "keyidentifiers");
        if (!group)
            group = xmlNewChild(firstMatch, nullptr, plat::xml::xs("keyidentifiers"), nullptr);
        writeKeys(appendKindElement(group, kindName), keys);
        return true;
    }
    xmlNode* d = xmlNewChild(devices, nullptr, plat::xml::xs("device"), nullptr);
    setAttribute(d, "uniquename", name);
    xmlSetProp(d, plat::xml::xs("type"), plat::xml::xs(keys.isUsb ? "usb" : "nw"));
    xmlNode* group = xmlNewChild(d, nullptr, plat::xml::xs("keyidentifiers"), nullptr);
    for (const char* k : kKindNames) {
        xmlNode* e = appendKindElement(group, k);
        if (std::string(k) == kindName)
            writeKeys(e, keys);
    }
    return true;
}

// Saves the document over the index file through a temporary file and a rename.
void save(const plat::xml::DocPtr& doc, const std::wstring& path)
{
    fs::path p(plat::toUtf8(path));
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    std::string why;
    if (!plat::xml::saveFile(doc.get(), p, "UTF-8", true, &why))
        plat::trace("CacheMgr.xml not saved: " + why);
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
    Loaded l = load(m_path);
    return readFrom(devicesOf(l.doc.get()), uniqueName, kind, keys);
}

// Writes the keys of one device and kind and saves the file when something changed.
HRESULT CacheIndex::UpdateEntry(const std::wstring& uniqueName, int kind, const CacheEntryKeys& keys,
                                bool newEntry)
{
    if (uniqueName.empty() || !kindElement(kind) || m_path.empty())
        return E_FAIL;
    CriticalSectionLock lock(indexLock());
    Loaded l = load(m_path);
    xmlNode* devices = newEntry ? ensureDevices(l.doc) : devicesOf(l.doc.get());
    if (updateIn(devices, uniqueName, kind, keys, newEntry)) {
        if (l.present && !l.readable)
            keepAside(m_path);
        save(l.doc, m_path);
    }
    return E_FAIL;
}

// Reads, compares and, when the copy is stale, rewrites the entry in one hold of the index lock.
bool CacheIndex::NeedsRefresh(const std::wstring& uniqueName, int kind, const CacheEntryKeys& present)
{
    if (uniqueName.empty() || !kindElement(kind))
        return true;
    CriticalSectionLock lock(indexLock());
    Loaded l = load(m_path);
    CacheEntryKeys stored;
    if (readFrom(devicesOf(l.doc.get()), uniqueName, kind, stored) == S_OK && stored.Matches(present))
        return false;
    if (!m_path.empty() && updateIn(ensureDevices(l.doc), uniqueName, kind, present, true)) {
        if (l.present && !l.readable)
            keepAside(m_path);
        save(l.doc, m_path);
    }
    return true;
}

} // namespace QVR::DeviceIO
