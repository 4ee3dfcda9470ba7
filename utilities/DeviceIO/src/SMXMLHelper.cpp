#include "DeviceIO/SMXMLHelper.h"

#include "DevIOLocalize.h"
#include "DeviceIO/ByteHelper.h"
#include "DeviceIO/NWAlDeviceIO2.h"
#include "DeviceIO/USBAlDeviceIO.h"

#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "plat/filename.h"
#include "plat/text.h"
#include "plat/xml.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The smallest document counted as present.
constexpr std::uintmax_t kMinDocumentBytes = 30;
// The mask of an entry without one: status bytes 1 to 3.
constexpr std::uint64_t kDefaultMask = 0x00FFFFFF00000000ull;

// The "SM" folder of the data folder, with its separator; empty without a data folder.
std::wstring smFolder()
{
    const std::wstring data = FileUtil::GetAllUsersFolder();
    return data.empty() ? std::wstring() : data + L"/SM/";
}

// An entry's pattern and mask from its first two child nodes; false when the entry has no readable
// pattern or a mask that does not read, so it can match nothing.
bool entryPattern(const xmlNode* entry, std::uint64_t& pattern, std::uint64_t& mask)
{
    std::wstring status, maskText;
    bool hasStatus = false;
    int seen = 0;
    for (const xmlNode* child = entry->children; child != nullptr && seen < 2; child = child->next, ++seen) {
        if (plat::xml::isElementNamed(child, "Status")) {
            status = plat::fromUtf8(plat::xml::textOf(child));
            hasStatus = true;
        } else if (plat::xml::isElementNamed(child, "Mask")) {
            maskText = plat::fromUtf8(plat::xml::textOf(child));
        }
    }
    if (!hasStatus || ByteHelper::ConvertToByte(status, pattern) != 1)
        return false;
    if (plat::trim(std::wstring_view(maskText)).empty()) {
        mask = kDefaultMask;
        return true;
    }
    return ByteHelper::ConvertToByte(maskText, mask) == 1;
}

} // namespace

// The path names the folder until Initialize names the document.
SMXMLHelper::SMXMLHelper(Form form) : form_(form), path_(smFolder()) {}

// The model's document in the "SM" folder; the device I/O form fetches a missing one.
int SMXMLHelper::Initialize(const DEV_INFO& info)
{
    const std::wstring folder = smFolder();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(plat::toUtf8(folder), ec);
    }
    const std::wstring& name = !info.modelName.empty()     ? info.modelName
                               : !info.printerName.empty() ? info.printerName
                                                           : info.auxText7;
    path_ = folder.empty() || name.empty() ? folder : folder + plat::safeFileName(name) + L".xml";
    canFetch_ = fetched_ = retried_ = false;
    if (form_ == Form::helpGuide || path_.empty() || path_.back() == L'/')
        return isXMLExist();
    device_ = info;
    return OpenOrFetch();
}

// The named document when it is there, else fetched from the device and kept only when it is a
// status document; 1 when there is one. Later lookups may fetch it again (Lookup).
int SMXMLHelper::OpenOrFetch()
{
    canFetch_ = true;
    fetched_ = retried_ = false;
    if (isXMLExist())
        return 1;
    fetched_ = true;
    if (FetchInto(path_) && isXMLExist())
        return 1;
    std::error_code ec;
    fs::remove(plat::toUtf8(path_), ec);
    return 0;
}

// Fetches the document from the record's device into `file`; whether it came whole.
bool SMXMLHelper::FetchInto(const std::wstring& file)
{
    return FetchDocument(device_, file);
}

// USB by its port (by its printer name when it has no port), else over HTTP.
bool SMXMLHelper::FetchDocument(const DEV_INFO& info, const std::wstring& path)
{
    if (info.connectionType != 0) {
        Alert::DevIO::USBAlDeviceIO2 usb;
        DEV_INFO record = info;
        const long opened = record.portName.empty() && !record.printerName.empty()
                                ? usb.OpenDevice(record.printerName)
                                : usb.OpenDevice(record);
        if (opened != 0)
            return false;
        BYTE* buffer = nullptr;
        DWORD length = 0;
        const long rc = usb.GetSMXML(buffer, length, 1, path);
        delete[] buffer;
        usb.CloseDevice();
        return rc == 0;
    }
    Alert::DevIO::NWAlDeviceIO2 net;
    net.Initialize(info);
    std::wstring file = path;
    return net.GetXML(L"/Glintpad/sm.xml", file) == 0;
}

// Readable, long enough and the device's status document: its root "StatusMonitorInfo" with the
// "Status" list the lookup reads, holding entries. Another page, well-formed or not (a device's error
// page), or an empty list is none.
int SMXMLHelper::isXMLExist() const
{
    return path_.empty() || path_.back() == L'/' ? 0 : isStatusDocument(path_);
}

// Whether the file at `path` is a status document with entries (isXMLExist).
int SMXMLHelper::isStatusDocument(const std::wstring& path)
{
    const fs::path file = plat::toUtf8(path);
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    if (!in || !fs::is_regular_file(file, ec) || fs::file_size(file, ec) < kMinDocumentBytes)
        return 0;
    in.close();
    MsXmlWrapper document(path, true);
    if (!document.IsLoaded())
        return 0;
    const xmlNode* root = plat::xml::rootElement(document.GetDocument().get());
    if (!plat::xml::isElementNamed(root, "StatusMonitorInfo"))
        return 0;
    const xmlNode* list = plat::xml::firstChildElement(root, "Status");
    if (list == nullptr)
        return 0;
    const plat::xml::ChildElements entries = plat::xml::childElements(list);
    return entries.begin() != entries.end() ? 1 : 0;
}

// The entry's general message or element name.
int SMXMLHelper::GetStatusNode(const std::uint8_t* status, std::wstring& text, int* kind)
{
    return Lookup(status, text, kind, false);
}

// The entry's text; the locale is read and the texts go as the document gives them.
int SMXMLHelper::GetStatusString(const std::uint8_t* status, std::wstring& text)
{
    const std::wstring locale = Alert::DevIO::Localize::Instance()->GetCurrentLocale();
    (void)locale;
    return Lookup(status, text, nullptr, true);
}

// The lookup of the kept document. When no entry matches the device's status, the document may be
// another model's or an old one: it is fetched again once per Initialize (a document fetched by this
// Initialize is not), and a document fetched that decodes nothing either is not kept.
int SMXMLHelper::Lookup(const std::uint8_t* status, std::wstring& text, int* kind, bool asString)
{
    bool matched = false;
    int rc = Match(status, text, kind, asString, matched);
    if (matched || !canFetch_ || retried_ || !isXMLExist())
        return rc;
    retried_ = true;
    std::error_code ec;
    if (!fetched_) {
        const std::wstring fresh = path_ + L".fetch";
        if (!FetchInto(fresh) || !isStatusDocument(fresh)) {
            // The device did not give a document now: the kept one stays.
            fs::remove(plat::toUtf8(fresh), ec);
            return rc;
        }
        fs::rename(plat::toUtf8(fresh), plat::toUtf8(path_), ec);
        if (ec) {
            fs::remove(plat::toUtf8(fresh), ec);
            return rc;
        }
        fetched_ = true;
        rc = Match(status, text, kind, asString, matched);
        if (matched)
            return rc;
    }
    fs::remove(plat::toUtf8(path_), ec);
    return rc;
}

// The document loaded afresh and its entries tried in order; `matched` when an entry matched.
int SMXMLHelper::Match(const std::uint8_t* status, std::wstring& text, int* kind, bool asString, bool& matched)
{
    matched = false;
    const bool guide = form_ == Form::helpGuide;
    const bool named = !path_.empty() && path_.back() != L'/';
    MsXmlWrapper document(named ? path_ : std::wstring(), true);
    if (!document.IsLoaded()) {
        if (guide)
            text = kNoDocument;
        else if (asString)
            text = kCableOff;
        return 0;
    }
    xmlNode* list = plat::xml::selectSingle(document.GetDocument().get(), "//StatusMonitorInfo/Status");
    if (list == nullptr) {
        text = kNoStatus;
        return 0;
    }
    std::uint64_t device = 0;
    ByteHelper::MakeDWORD64(status, device);
    for (xmlNode* entry : plat::xml::childElements(list)) {
        std::string general;
        if (!guide) {
            if (!xmlHasProp(entry, plat::xml::xs("STRING")))
                continue;
            toner_ = xmlHasProp(entry, plat::xml::xs("LOWTONERSTATUS")) != nullptr ? 1 : 0;
            general = plat::xml::attributeOr(entry, "GeneralMSG");
        }
        std::uint64_t pattern = 0, mask = 0;
        if (!entryPattern(entry, pattern, mask) || (device & mask) != (pattern & mask))
            continue;
        matched = true;
        if (asString) {
            text = plat::fromUtf8(plat::xml::attributeOr(entry, "STRING"));
            return 1;
        }
        const bool byName = guide || general.empty();
        text = plat::fromUtf8(byName ? plat::xml::nameOf(entry) : general);
        if (kind != nullptr && !guide)
            *kind = byName ? 1 : 0;
        return 1;
    }
    text = kNoMatch;
    return 1;
}
