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
    if (isXMLExist() || form_ == Form::helpGuide || path_.empty() || path_.back() == L'/')
        return isXMLExist();
    device_ = info;
    if (FetchDocument(info) && isXMLExist())
        return 1;
    std::error_code ec;
    fs::remove(plat::toUtf8(path_), ec);
    return 0;
}

// USB by its port (by its printer name when it has no port), else over HTTP.
bool SMXMLHelper::FetchDocument(const DEV_INFO& info)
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
        const long rc = usb.GetSMXML(buffer, length, 1, path_);
        delete[] buffer;
        usb.CloseDevice();
        return rc == 0;
    }
    Alert::DevIO::NWAlDeviceIO2 net;
    net.Initialize(info);
    std::wstring file = path_;
    return net.GetXML(L"/Glintpad/sm.xml", file) == 0;
}

// Readable, long enough and the device's status document: its root "StatusMonitorInfo" with the
// "Status" list the lookup reads. Another page, well-formed or not (a device's error page), is none.
int SMXMLHelper::isXMLExist() const
{
    if (path_.empty() || path_.back() == L'/')
        return 0;
    const fs::path file = plat::toUtf8(path_);
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    if (!in || !fs::is_regular_file(file, ec) || fs::file_size(file, ec) < kMinDocumentBytes)
        return 0;
    in.close();
    MsXmlWrapper document(path_, true);
    if (!document.IsLoaded())
        return 0;
    const xmlNode* root = plat::xml::rootElement(document.GetDocument().get());
    return plat::xml::isElementNamed(root, "StatusMonitorInfo") &&
                   plat::xml::firstChildElement(root, "Status") != nullptr
               ? 1
               : 0;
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

// The document loaded afresh and its entries tried in order.
int SMXMLHelper::Lookup(const std::uint8_t* status, std::wstring& text, int* kind, bool asString)
{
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
