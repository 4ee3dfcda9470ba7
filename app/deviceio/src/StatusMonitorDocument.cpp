#include "deviceio/StatusMonitorDocument.h"

#include "deviceio/StatusMonitorInfoReader.h"

#include <plat/text.h>

#include <libxml/tree.h>

#include <fstream>
#include <iterator>
#include <strings.h>
#include <system_error>

namespace fs = std::filesystem;

namespace QVR::DeviceIO {

namespace {

// The largest status-monitor file read; a bigger one is not a document of ours.
constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;

// An attribute of an element, when present.
bool attributeOf(xmlNode* n, const char* name, std::wstring& out)
{
    xmlChar* v = xmlGetProp(n, plat::xml::xs(name));
    if (!v)
        return false;
    out = plat::fromUtf8(plat::xml::str(v));
    xmlFree(v);
    return true;
}

// Whether an attribute is present and exactly "FALSE".
bool isFalse(xmlNode* n, const char* name)
{
    std::wstring v;
    return attributeOf(n, name, v) && v == L"FALSE";
}

// Whether a node's name equals the text without regard to case.
bool nameIs(const xmlNode* n, const char* name)
{
    return n->name && strcasecmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

} // namespace

// Parses the bytes and prepares the entries.
std::shared_ptr<const StatusMonitorDocument> StatusMonitorDocument::Parse(std::string_view bytes)
{
    plat::xml::ParseOptions opt;
    opt.dropBlanks = true;
    plat::xml::ParseResult r = plat::xml::parseMemory(bytes, opt);
    if (!r)
        return nullptr;
    std::shared_ptr<StatusMonitorDocument> d(new StatusMonitorDocument);
    d->m_doc = std::move(r.doc);
    d->ReadEntries();
    return d;
}

// The size and modification time of a file; not existing when it cannot be read.
StatusMonitorDocument::Stamp StatusMonitorDocument::StampOf(const fs::path& file)
{
    Stamp s;
    std::error_code ec;
    s.size = fs::file_size(file, ec);
    if (ec)
        return Stamp{};
    s.written = fs::last_write_time(file, ec);
    if (ec)
        return Stamp{};
    s.exists = true;
    return s;
}

// Reads the file whole and parses it.
std::shared_ptr<const StatusMonitorDocument> StatusMonitorDocument::Load(const fs::path& file, Stamp& stamp)
{
    stamp = StampOf(file);
    if (!stamp.exists || stamp.size > kMaxFileBytes)
        return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return nullptr;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(bytes);
}

// Collects the "Status" section's element entries with their patterns, masks and attributes.
void StatusMonitorDocument::ReadEntries()
{
    m_hasGeneralMsg = plat::xml::selectSingle(m_doc.get(), "//StatusMonitorInfo/GeneralMSG") != nullptr;
    xmlNode* section = plat::xml::selectSingle(m_doc.get(), "//StatusMonitorInfo/Status");
    m_hasStatus = section != nullptr;
    if (!section)
        return;
    for (xmlNode* e = section->children; e; e = e->next) {
        if (e->type != XML_ELEMENT_NODE)
            continue;
        StatusEntry entry;
        entry.name = plat::fromUtf8(plat::xml::str(e->name));
        for (xmlNode* c = e->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            if (nameIs(c, "Status")) {
                StatusMonitorInfoReader::ParseByteList(plat::fromUtf8(plat::xml::textOf(c)), 8,
                                                       entry.pattern);
            } else if (nameIs(c, "Mask")) {
                StatusMonitorInfoReader::ParseByteList(plat::fromUtf8(plat::xml::textOf(c)), 8, entry.mask);
                entry.hasMask = true;
            }
        }
        entry.hasString = attributeOf(e, "STRING", entry.string);
        entry.hasGeneralMsg = attributeOf(e, "GeneralMSG", entry.generalMsg);
        entry.showTonerLevel = !isFalse(e, "SHOWTONERLEVEL");
        entry.lowTonerStatus = !isFalse(e, "LOWTONERSTATUS");
        m_entries.push_back(std::move(entry));
    }
}

// The first entry in document order whose pattern matches.
const StatusEntry* StatusMonitorDocument::FindMatch(const std::uint8_t* statusBytes) const
{
    if (!statusBytes)
        return nullptr;
    for (const StatusEntry& e : m_entries)
        if (StatusMonitorInfoReader::MatchStatusBytes(8, statusBytes, e.pattern,
                                                      e.hasMask ? e.mask : nullptr))
            return &e;
    return nullptr;
}

} // namespace QVR::DeviceIO
