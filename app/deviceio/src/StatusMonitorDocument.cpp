#include "deviceio/StatusMonitorDocument.h"

#include "deviceio/StatusMonitorInfoReader.h"

#include "common/StringUtil.h"

#include <plat/text.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace QVR::DeviceIO {

namespace {

// The largest status-monitor file read; a bigger one is not a document of ours.
constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;

// An attribute of an element, when present.
bool attributeOf(const xmlNode* n, const char* name, std::wstring& out)
{
    std::string v;
    if (!plat::xml::attribute(n, name, v))
        return false;
    out = plat::fromUtf8(v);
    return true;
}

// Whether an attribute is present and exactly "FALSE".
bool isFalse(const xmlNode* n, const char* name)
{
    std::string v;
    return plat::xml::attribute(n, name, v) && v == "FALSE";
}

// Whether an element's name equals the text without regard to case.
bool nameIs(const xmlNode* n, const wchar_t* name)
{
    return StringUtil::EqualNoCase(plat::fromUtf8(plat::xml::nameOf(n)), name);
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
    for (xmlNode* e : plat::xml::childElements(section)) {
        StatusEntry entry;
        entry.name = plat::fromUtf8(plat::xml::nameOf(e));
        for (xmlNode* c : plat::xml::childElements(e)) {
            if (nameIs(c, L"Status")) {
                StatusMonitorInfoReader::ParseByteList(plat::fromUtf8(plat::xml::textOf(c)), 8,
                                                       entry.pattern);
            } else if (nameIs(c, L"Mask")) {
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
