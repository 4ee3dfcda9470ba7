// The scan status of a device decoded with its model's scan status document.
#include "deviceio/ScanStatusMonitor.h"
#include "common/StringUtil.h"

#include "deviceio/HTTPClient.h"
#include "deviceio/QVRDevice.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "deviceio/SSNMP.h"
#include "deviceio/StatusMonitorInfoReader.h"

#include "common/FileUtil.h"
#include "uimanager/IUIManagerServices.h"

#include "plat/filename.h"
#include "plat/text.h"
#include "plat/xml.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>

namespace QVR::DeviceIO {
namespace {

const wchar_t kNotAvailable[] = L"Not Available";
// The time-out of the scan-status SNMP request, in milliseconds.
constexpr std::uint32_t kSnmpTimeoutMs = 1000;

// The document in a file.
plat::xml::ParseResult loadDocument(const std::wstring& path)
{
    return plat::xml::parseDocumentFile(std::filesystem::path(plat::toUtf8(path)));
}

// Whether the file holds a scan status document.
bool isScanDocument(const std::wstring& path)
{
    plat::xml::ParseResult doc = loadDocument(path);
    return plat::xml::isElementNamed(plat::xml::rootElement(doc.doc.get()), "ScanStatusMonitorInfo");
}

// Empties a file so that it no longer loads.
void emptyFile(const std::wstring& path)
{
    std::ofstream(std::filesystem::path(plat::toUtf8(path)), std::ios::binary | std::ios::trunc);
}

// The USB device of the monitor, initialised; false when it cannot be.
bool initUsbDevice(QVRDevice& device, std::uint16_t vendorId, std::uint16_t productId,
                   const std::wstring& model)
{
    QVRUSBDevInfo info(vendorId, productId, model);
    return device.Initialize(info);
}

} // namespace

// The cache file of a model's scan status document.
std::wstring ScanStatusMonitor::CachePath(const std::wstring& modelName)
{
    std::filesystem::path folder(plat::toUtf8(FileUtil::GetAllUsersFolder()));
    return plat::fromUtf8(
        (folder / "ScanSM" / plat::toUtf8(plat::safeFileName(modelName) + L".xml")).string());
}

// Takes the device's identity; the cached document when it loads, else one fetched from the device.
void ScanStatusMonitor::LoadScanStatusXml(const DeviceData& device)
{
    m_docPath.clear();
    if (device.isusb == 1) {
        m_isUsb = 1;
        m_address = device.portname;
    } else {
        m_isUsb = 0;
        m_address = device.ipaddress;
    }
    m_modelName = std::wstring(plat::trim(device.modelname, L" \t"));
    m_vendorId = device.vendorid;
    m_productId = device.productid;
    std::wstring path = CachePath(m_modelName);
    if (loadDocument(path)) {
        m_docPath = path;
        return;
    }
    if (FetchScanStatusXml(path))
        m_docPath = path;
}

// Fetches the document over USB or HTTP into the file; a failed fetch leaves the file empty.
bool ScanStatusMonitor::FetchScanStatusXml(std::wstring path)
{
    if (path.empty() || !FileUtil::CreateParentFolder(path))
        return false;
    bool fetched = false;
    if (m_isUsb) {
        QVRDevice device;
        std::wstring document;
        fetched = initUsbDevice(device, m_vendorId, m_productId, m_modelName) &&
                  device.ReadScanDocument(document, true, path);
    } else {
        HTTPClient client;
        if (client.Initialize(m_address) && client.Connect()) {
            std::uint8_t* body = nullptr;
            std::uint32_t length = 0;
            fetched =
                client.DownloadFile(kScanDocumentPath, &body, &length, true, path, 0) && body && length > 0;
            std::free(body);
            client.Disconnect();
        }
    }
    // Only a scan status document is kept: any other reply would be used for the model for good.
    if (fetched && isScanDocument(path))
        return true;
    emptyFile(path);
    return false;
}

// The 8 scan-status bytes: vendor request 0x1C over USB, the scan-status object over SNMP.
bool ScanStatusMonitor::ReadScanStatusBytes(std::uint8_t* status, int size)
{
    if (!status || size < 8)
        return false;
    if (m_isUsb) {
        QVRDevice device;
        std::uint8_t bytes[8] = {};
        if (!initUsbDevice(device, m_vendorId, m_productId, m_modelName) || !device.ReadScanStatus(bytes))
            return false;
        std::memcpy(status, bytes, 8);
        return true;
    }
    using namespace VeltorFramework::SNMPSDK;
    std::wstring community = IUIManagerServices::Instance()->GetSnmpCommunity();
    if (community.empty())
        community = L"public";
    SSNMP snmp(community);
    std::vector<SSNMPOidDesc> wanted = {SSNMPOidDesc(kScanStatusOid, SSNMPOidDesc::kBytes)};
    SSNMPOidValueMap results;
    if (!snmp.requestSync(m_address, wanted, results, kSnmpTimeoutMs))
        return false;
    auto it = results.find(kScanStatusOid);
    if (it == results.end() || it->second.getByteVal().empty())
        return false;
    const auto& bytes = it->second.getByteVal();
    std::memcpy(status, bytes.data(), std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(size)));
    return true;
}

// The texts of the first entries that match each half of the scan-status bytes.
bool ScanStatusMonitor::GetScanStatus(std::wstring& firstStatus, std::wstring& secondStatus)
{
    firstStatus = kNotAvailable;
    secondStatus = kNotAvailable;
    std::uint8_t bytes[8] = {};
    if (m_docPath.empty() || !ReadScanStatusBytes(bytes, 8))
        return true;
    plat::xml::ParseResult doc = loadDocument(m_docPath);
    if (doc)
        DecodeScanStatus(doc.doc.get(), bytes, firstStatus, secondStatus);
    return true;
}

// Matches each half of the bytes against the entries of the document's "Status" section.
void ScanStatusMonitor::DecodeScanStatus(xmlDoc* document, const std::uint8_t* bytes,
                                         std::wstring& firstStatus, std::wstring& secondStatus)
{
    xmlNode* section = plat::xml::selectSingle(document, "/ScanStatusMonitorInfo/Status");
    if (!section || !bytes)
        return;
    bool firstFound = false;
    bool secondFound = false;
    for (xmlNode* entry : plat::xml::childElements(section)) {
        if (firstFound && secondFound)
            break;
        std::wstring statusText, maskText;
        for (xmlNode* c : plat::xml::childElements(entry)) {
            std::wstring name = plat::fromUtf8(plat::xml::nameOf(c));
            if (StringUtil::EqualNoCase(name, L"Status"))
                statusText = plat::fromUtf8(plat::xml::textOf(c));
            else if (StringUtil::EqualNoCase(name, L"Mask"))
                maskText = plat::fromUtf8(plat::xml::textOf(c));
        }
        std::uint8_t pattern[8] = {};
        if (statusText.empty() || StatusMonitorInfoReader::ParseByteList(statusText, 8, pattern) < 1)
            continue;
        std::uint8_t maskBytes[8] = {};
        const std::uint8_t* mask = nullptr;
        if (!maskText.empty() && StatusMonitorInfoReader::ParseByteList(maskText, 8, maskBytes) >= 1)
            mask = maskBytes;
        std::wstring text = plat::fromUtf8(plat::xml::attributeOr(entry, "STRING"));
        if (!firstFound && MatchScanStatusBytes(4, bytes, pattern, mask)) {
            firstFound = true;
            if (!text.empty())
                firstStatus = text;
        }
        if (!secondFound && MatchScanStatusBytes(4, bytes + 4, pattern + 4, mask ? mask + 4 : nullptr)) {
            secondFound = true;
            if (!text.empty())
                secondStatus = text;
        }
    }
}

// Compares the positions the mask keeps; true when at least one was compared and all agreed.
bool MatchScanStatusBytes(int count, const std::uint8_t* status, const std::uint8_t* pattern,
                          const std::uint8_t* mask)
{
    if (!status || !pattern || count < 1)
        return false;
    bool compared = false;
    for (int i = 0; i < count; ++i) {
        std::uint8_t m = mask ? mask[i] : 0xFF;
        if (m == 0)
            continue;
        compared = true;
        if ((status[i] & m) != (pattern[i] & m))
            return false;
    }
    return compared;
}

} // namespace QVR::DeviceIO
