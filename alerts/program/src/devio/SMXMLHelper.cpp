#include "alertcore/SMXMLHelper.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "DeviceIO/ByteHelper.h"
#include "alertcore/NWAlDeviceIO2.h"
#include "alertcore/QVRDeviceFileMgr.h"
#include "alertcore/USBAlDeviceIO.h"
#include "plat/text.h"
#include "plat/xml.h"

namespace Alert {

namespace fs = std::filesystem;

namespace {

// "[..]" removed, the first 8 hexadecimal digits as the upper half and the next 8 as the lower one
// (missing digits count as 0).
void halves(const std::string& text, std::uint32_t& upper, std::uint32_t& lower)
{
    std::uint64_t value = 0;
    ByteHelper::ConvertToByte(plat::fromUtf8(text), value);
    upper = static_cast<std::uint32_t>(value >> 32);
    lower = static_cast<std::uint32_t>(value);
}

} // namespace

// The SM folder of the data folder.
SMXMLHelper::SMXMLHelper() : folder_(QVRDeviceFileMgr::Folder(L"SM")) {}

// The model's document, fetched over USB or from the web server when missing.
int SMXMLHelper::Initialize(const DEV_INFO& device)
{
    const std::wstring& model = device.modelName;
    if (model.empty() || model.find_first_of(L"/\\") != std::wstring::npos || model == L"." || model == L"..")
        return 0;
    path_ = folder_ + model + L".xml";
    if (isXMLExist())
        return 1;
    std::error_code ec;
    fs::create_directories(plat::toUtf8(folder_), ec);
    long fetched = E_FAIL;
    if (device.connectionType) {
        USBAlDeviceIO2 usb;
        if (usb.OpenDevice(device) == 0)
            fetched = usb.GetSMXML(path_);
    } else {
        NWAlDeviceIO2 net;
        net.Initialize(device);
        fetched = net.GetXML(L"/Glintpad/sm.xml", path_);
    }
    if (fetched != 0)
        fs::remove(plat::toUtf8(path_), ec);
    return isXMLExist() ? 1 : 0;
}

// A document file that is not empty.
bool SMXMLHelper::isXMLExist() const
{
    std::error_code ec;
    fs::path p = plat::toUtf8(path_);
    return !path_.empty() && fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0;
}

// The entry's "STRING".
int SMXMLHelper::GetStatusString(const unsigned char status[8], std::wstring& text)
{
    return Match(status, text, nullptr, false);
}

// The entry's "GeneralMSG" or name.
int SMXMLHelper::GetStatusNode(const unsigned char status[8], std::wstring& text, int* raw)
{
    return Match(status, text, raw, true);
}

// Loads the document, then the first entry of "//StatusMonitorInfo/Status" that agrees with the
// status under its mask in both halves.
int SMXMLHelper::Match(const unsigned char status[8], std::wstring& text, int* raw, bool node)
{
    plat::xml::ParseResult parsed = plat::xml::parseFile(plat::toUtf8(path_));
    if (!parsed.doc) {
        if (!node)
            text = L"Cable off";
        return 0;
    }
    xmlNode* list = plat::xml::selectSingle(parsed.doc.get(), "//StatusMonitorInfo/Status");
    if (list == nullptr) {
        text = L"Printer status not available";
        return 0;
    }
    std::uint32_t devUpper = std::uint32_t(status[0]) << 24 | std::uint32_t(status[1]) << 16 |
                             std::uint32_t(status[2]) << 8 | status[3];
    std::uint32_t devLower = std::uint32_t(status[4]) << 24 | std::uint32_t(status[5]) << 16 |
                             std::uint32_t(status[6]) << 8 | status[7];
    for (xmlNode* entry = list->children; entry != nullptr; entry = entry->next) {
        if (!plat::xml::isElement(entry))
            continue;
        std::string ignored;
        lowToner_ = plat::xml::attribute(entry, "LOWTONERSTATUS", ignored) ? 1 : 0;
        std::string value;
        std::string mask;
        int seen = 0;
        for (xmlNode* c = entry->children; c != nullptr && seen < 2; c = c->next) {
            if (!plat::xml::isElement(c))
                continue;
            ++seen;
            if (plat::xml::nameOf(c) == "Status")
                value = plat::xml::textOf(c);
            else if (plat::xml::nameOf(c) == "Mask")
                mask = plat::xml::textOf(c);
        }
        std::uint32_t valUpper = 0, valLower = 0, maskUpper = 0x00FFFFFF, maskLower = 0;
        halves(value, valUpper, valLower);
        if (!mask.empty())
            halves(mask, maskUpper, maskLower);
        if ((devUpper & maskUpper) != (valUpper & maskUpper) ||
            (devLower & maskLower) != (valLower & maskLower))
            continue;
        if (!node) {
            text = plat::fromUtf8(plat::xml::attributeOr(entry, "STRING"));
        } else {
            std::string general = plat::xml::attributeOr(entry, "GeneralMSG");
            text = plat::fromUtf8(general.empty() ? plat::xml::nameOf(entry) : general);
            if (raw)
                *raw = general.empty() ? 1 : 0;
        }
        return 1;
    }
    text = L"Unknown Error";
    return 1;
}

} // namespace Alert
