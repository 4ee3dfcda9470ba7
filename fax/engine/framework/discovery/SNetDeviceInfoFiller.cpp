// The device-information query.
#include "discovery/SNetDeviceInfoFiller.h"

#include "core/SLogger.h"
#include "device/DeviceId.h"
#include "plat/text.h"

#include <cwctype>
#include <string>

namespace VeltorFramework::DiscoverySDK {

using namespace SNMPSDK2;

namespace {

Logger::SLogModule& log()
{
    return Logger::getLogModule(L"VF_DISCOVERY_SDK");
}

const SSNMPOid kDeviceIdOids[] = {
    {1, 3, 6, 1, 4, 1, 236, 11, 5, 1, 1, 1, 26},
    {1, 3, 6, 1, 4, 1, 11, 2, 3, 9, 1, 1, 7},
    {1, 3, 6, 1, 4, 1, 2699, 1, 2, 1, 2, 1, 1, 3},
};
const SSNMPOid kSerialOids[] = {
    {1, 3, 6, 1, 4, 1, 236, 11, 5, 1, 1, 1, 4},
    {1, 3, 6, 1, 2, 1, 43, 5, 1, 1, 17},
    {1, 3, 6, 1, 4, 1, 11, 2, 3, 9, 4, 2, 1, 1, 3, 3},
};
const SSNMPOid kSysDescr{1, 3, 6, 1, 2, 1, 1, 1};
const SSNMPOid kSysName{1, 3, 6, 1, 2, 1, 1, 5};
const SSNMPOid kSysLocation{1, 3, 6, 1, 2, 1, 1, 6};
const SSNMPOid kIfNumber{1, 3, 6, 1, 2, 1, 2, 1};

// The brand words, and the model markers that name a brand when the vendor is missing.
const wchar_t* const kBrands[] = {L"Veltor", L"Tarkin", L"Ossin"};
struct Marker {
    const wchar_t* text;
    const wchar_t* brand;
};
const Marker kModelMarkers[] = {
    {L"QVR ", L"Veltor"}, {L"VLT-", L"Veltor"}, {L"VMF ", L"Veltor"}, {L"VPX-", L"Veltor"},
    {L"OS-2240", L"OSSIN"}, {L"Tarkline", L"Tarkin"},
};
const Marker kPartnerMarker = {L"MRW-", L"Merrow"};

bool beginsWith(const std::wstring& text, const wchar_t* word)
{
    return text.compare(0, std::wcslen(word), word) == 0;
}

// The vendor as the brand tables settle it.
std::wstring normaliseVendor(std::wstring vendor, const std::wstring& model)
{
    bool branded = false;
    for (const wchar_t* b : kBrands)
        if (beginsWith(vendor, b)) {
            vendor = b;
            branded = true;
            break;
        }
    if (!branded && beginsWith(vendor, L"FF FF FF FF"))
        vendor.clear();
    if (vendor.empty())
        for (const Marker& m : kModelMarkers)
            if (model.find(m.text) != std::wstring::npos) {
                vendor = m.brand;
                break;
            }
    if (vendor == L"MFP" && model.find(kPartnerMarker.text) != std::wstring::npos)
        vendor = kPartnerMarker.brand;
    return vendor;
}

SWString wide(const std::wstring& s)
{
    SWString out;
    out.assign(s.c_str(), s.size());
    return out;
}

} // namespace

SNetDeviceInfoFiller::SNetDeviceInfoFiller(unsigned deviceFilter, unsigned infoFlags,
                                           const Common::Net::SNetDeviceInfo& base, bool printerCheck)
    : deviceFilter_(deviceFilter), infoFlags_(infoFlags), base_(base), printerCheck_(printerCheck),
      deviceId_(kDeviceIdOids, 3), serial_(kSerialOids, 3), description_(kSysDescr), hostName_(kSysName),
      location_(kSysLocation), interfaceCount_(kIfNumber)
{
}

void SNetDeviceInfoFiller::buildRequests(std::vector<SSNMPPDU>& pdus)
{
    pdus.clear();
    if (infoFlags_ == 0 && !printerCheck_)
        return;
    if (printerCheck_)
        multiplexor_.addSimpleRequest({printerMibOid()}, &printer_);
    if (infoFlags_ & InfoDeviceId)
        deviceId_.request(multiplexor_);
    if (infoFlags_ & InfoSerialNumber)
        serial_.request(multiplexor_);
    if (infoFlags_ & InfoDescription)
        description_.request(multiplexor_);
    if (infoFlags_ & InfoHostName)
        hostName_.request(multiplexor_);
    if (infoFlags_ & InfoLocation)
        location_.request(multiplexor_);
    if (infoFlags_ & InfoInterfaceCount)
        interfaceCount_.request(multiplexor_);
    if (infoFlags_ & InfoMacAddress)
        multiplexor_.addTableRequest({ifPhysAddressOid()}, &mac_, 5, SSNMPOid(), SSNMPOid());
    multiplexor_.start(pdus);
}

void SNetDeviceInfoFiller::processResponse(const SSNMPPDU& response, std::vector<SSNMPPDU>& followUps)
{
    followUps.clear();
    if (failed_) {
        multiplexor_.cancel(response.getRequestId());
        return;
    }
    multiplexor_.processResponse(response, followUps);
    if (printerCheck_ && !printer_.isPrinter()) {
        for (const SSNMPPDU& p : followUps)
            multiplexor_.cancel(p.getRequestId());
        followUps.clear();
    }
}

void SNetDeviceInfoFiller::fail(int requestId)
{
    failed_ = true;
    multiplexor_.cancel(requestId);
}

SWString SNetDeviceInfoFiller::valueText(const SSNMPValue& value)
{
    SWString out;
    if (value.getType() != SSNMPValue::TypeOctetString && value.getType() != SSNMPValue::TypeBitString)
        return out;
    Common::SConstByteRange r = value.toByteRange();
    const auto* b = static_cast<const std::uint8_t*>(r.data);
    if (r.length == 0 || !b)
        return out;
    bool allFF = true;
    for (std::uint32_t i = 0; i < r.length; ++i)
        allFF = allFF && b[i] == 0xFF;
    if (allFF)
        return out;
    const std::uint8_t* from = b;
    std::uint32_t length = r.length;
    // Two length bytes lead a device ID: skipped when they are no text (ill-formed, or the NUL of a
    // length below 256, which would end the text before it began).
    if (length > 1 && (b[0] == 0 || !isLegalUtf8Sequence(b, b + length))) {
        from = b + 2;
        length -= 2;
    }
    if (length && !out.assignUtf8(reinterpret_cast<const char*>(from), length))
        return SWString();
    out.trim();
    return out;
}

bool SNetDeviceInfoFiller::parseDeviceId(const SWString& text, SWString& model, SWString& vendor)
{
    if (text.empty())
        return false;
    SWString mdl = Common::getDeviceIdValue(text, L"MDL");
    SWString mfg = Common::getDeviceIdValue(text, L"MFG");
    if (mdl.empty() && mfg.empty())
        return false;
    model = mdl;
    vendor = wide(normaliseVendor(mfg.c_str(), mdl.c_str()));
    return true;
}

bool SNetDeviceInfoFiller::describesPrinter(const SWString& description)
{
    static const wchar_t* const words[] = {
        // the vendor's and its partners' families
        L"veltor", L"qvr", L"tarkin", L"ossin", L"merrow",
        // print servers
        L"print server", L"printserver", L"jetlink",
        // what printer descriptions say
        L"printer", L"print", L"mfp", L"multifunction", L"copier", L"laser", L"pcl", L"postscript", L"pjl"};
    const std::wstring text = plat::toLower(description.c_str());
    for (const wchar_t* w : words)
        if (text.find(w) != std::wstring::npos)
            return true;
    return false;
}

bool SNetDeviceInfoFiller::getDeviceInfo(Common::Net::SNetDeviceInfo& info)
{
    if (failed_) {
        log().print(L"SNetDeviceInfoFiller::getDeviceInfo: request failed");
        return false;
    }
    if (printerCheck_ && !printer_.isPrinter()) {
        log().print(L"SNetDeviceInfoFiller::getDeviceInfo: not a printer");
        return false;
    }
    info = base_;
    if ((infoFlags_ & InfoDeviceId) && info.getDeviceId().empty()) {
        for (const SSNMPValue& v : deviceId_.values()) {
            SWString text = valueText(v), model, vendor;
            if (parseDeviceId(text, model, vendor)) {
                info.setDeviceId(text.c_str());
                info.setModelName(model.c_str());
                info.setVendorName(vendor.c_str());
                break;
            }
        }
    }
    if ((infoFlags_ & InfoSerialNumber) && info.getSerialNumber().empty()) {
        for (const SSNMPValue& v : serial_.values()) {
            SWString text = valueText(v);
            if (!text.empty()) {
                info.setSerialNumber(text.c_str());
                break;
            }
        }
    }
    if ((infoFlags_ & InfoDescription) && description_.valueOf(0))
        info.setDescription(valueText(*description_.valueOf(0)).c_str());
    if ((infoFlags_ & InfoHostName) && hostName_.valueOf(0))
        info.setHostName(valueText(*hostName_.valueOf(0)).c_str());
    if ((infoFlags_ & InfoLocation) && location_.valueOf(0))
        info.setLocation(location_.valueOf(0)->toString().c_str());
    if ((infoFlags_ & InfoInterfaceCount) && interfaceCount_.valueOf(0))
        info.setInterfaceCount(static_cast<std::int32_t>(interfaceCount_.valueOf(0)->toInt32()));
    if ((infoFlags_ & InfoMacAddress) && info.getMacAddress().empty())
        info.setMacAddress(mac_.macAddress().c_str());

    if ((infoFlags_ & InfoDescription) && (deviceFilter_ & FilterAnyDevice)) {
        if (info.getDescription().empty() || !describesPrinter(info.getDescription()))
            return false;
    }
    if (infoFlags_ & InfoDeviceId) {
        if (info.getDeviceId().empty())
            return false;
        if (deviceFilter_ & FilterAnyDevice)
            return true;
        SWString mode = Common::getDeviceIdValue(info.getDeviceId(), L"MODE");
        if (mode.empty())
            return false;
        bool accepted = ((deviceFilter_ & FilterScanner) && Common::listContains(mode, L"SCN")) ||
                        ((deviceFilter_ & FilterFax) && Common::listContains(mode, L"FAX")) ||
                        ((deviceFilter_ & FilterFax2) && Common::listContains(mode, L"FAX2")) ||
                        ((deviceFilter_ & FilterFax3) && Common::listContains(mode, L"FAX3"));
        return accepted;
    }
    return true;
}

} // namespace VeltorFramework::DiscoverySDK
