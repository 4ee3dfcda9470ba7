#include "deviceio/DeviceDataCache.h"

#include "common/CriticalSection.h"
#include "common/CriticalSectionLock.h"
#include "common/FileUtil.h"
#include "common/MsXmlWrapper.h"
#include "common/StringUtil.h"
#include "deviceio/HTTPClient.h"
#include "deviceio/OIDInterpreter.h"
#include "deviceio/QVRDevice.h"
#include "deviceio/QVRUSBDevInfo.h"
#include "deviceio/SIPAddress.h"
#include "deviceio/SSNMP.h"
#include "devicelist/NetworkAddress.h"

#include "uimanager/IUIManagerServices.h"

#include <plat/cnumbers.h>
#include <plat/replacefile.h>
#include <plat/text.h>
#include <plat/trace.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace QVR::DeviceIO {

// What one request works with.
struct DeviceDataCache::Request {
    int kind = 0;
    const wchar_t* folderName = L"";
    const wchar_t* extension = L"";
    std::wstring folder;    // data folder + folder name
    std::wstring key;       // the device's file-name form
    std::wstring filePath;  // folder + key + extension
    std::wstring foundName; // the cached file's name when there is one
    CacheEntryKeys present;
    bool keysRead = false;  // the state that decides freshness was read
    bool attempted = false; // a fetch was attempted
    std::wstring fallback() const
    {
        if (!foundName.empty())
            return folder + L"/" + foundName;
        return kind == CacheIndex::kStatusMonitor ? std::wstring() : folder;
    }
};

namespace {

// Only one capability document is written (and read over USB) at a time.
CriticalSection& capabilityLock()
{
    static CriticalSection section;
    return section;
}

fs::path toPath(const std::wstring& p)
{
    return fs::path(plat::toUtf8(p));
}

// The own path of a fetch's file, for the writers that fill it by name.
std::wstring partName(const plat::ReplacementFile& part)
{
    return plat::fromUtf8(part.path().string());
}

// Creates the folders of a cached file; true when its folder is there.
bool createFolderOf(const std::wstring& path)
{
    std::error_code ec;
    fs::create_directories(toPath(path).parent_path(), ec);
    return fs::is_directory(toPath(path).parent_path(), ec);
}

// Bytes up to the first zero byte, from UTF-8.
std::wstring documentText(const std::vector<std::uint8_t>& bytes)
{
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0)
        ++n;
    return plat::fromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
}

// GET of a device path as text; empty when the transfer failed.
std::wstring getDocument(const std::wstring& host, const wchar_t* path)
{
    HTTPClient client;
    std::wstring text;
    if (client.Initialize(host) && client.Connect()) {
        std::vector<std::uint8_t> bytes;
        if (client.Get(path, bytes) > 0)
            text = documentText(bytes);
    }
    client.Disconnect();
    return text;
}

// Parses a fetched document and saves it over the cached file; false when it does not parse.
bool storeDocument(const std::wstring& text, const std::wstring& path)
{
    if (text.empty())
        return false;
    MsXmlWrapper doc(text, false);
    if (!doc.IsLoaded())
        return false;
    return createFolderOf(path) && doc.Save(path);
}

// Whether the text holds the part.
bool has(const std::wstring& text, const wchar_t* part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

DeviceDataCache::DeviceDataCache() = default;
DeviceDataCache::~DeviceDataCache() = default;

// Takes what the requests need from the record, the entry flag (USB-failure mark) included.
void DeviceDataCache::SetDevice(const DeviceData& record)
{
    m_isUsb = record.isusb == 1;
    m_address = m_isUsb ? record.portname : (record.displayhostname ? record.hostname : record.ipaddress);
    m_modelName = record.modelname;
    StringUtil::Trim(m_modelName, L' ');
    m_vendorId = record.vendorid;
    m_productId = record.productid;
    m_deviceId = record.deviceid;
    m_extDevId = record.extdevid;
    m_record = record;
}

// Paths, the cached file and the present keys of one request; false when there is no data folder.
bool DeviceDataCache::Prepare(Request& r, bool validate)
{
    std::wstring data = FileUtil::GetAllUsersFolder();
    if (data.empty())
        return false;
    r.folder = data + L"/" + r.folderName;
    r.key = StringUtil::ToSafeName(m_address);
    r.filePath = r.folder + L"/" + r.key + r.extension;
    std::error_code ec;
    if (!r.key.empty() && fs::is_regular_file(toPath(r.filePath), ec))
        r.foundName = r.key + r.extension;
    if (!validate && !r.foundName.empty())
        return true; // the copy is used unchecked: the device's state is not needed

    if (m_isUsb) {
        r.present.isUsb = true;
        QVRDevice device;
        device.Initialize(QVRUSBDevInfo(m_vendorId, m_productId, m_modelName));
        r.keysRead = device.ReadFirmwareVersion(m_deviceId, r.present.firmwareVersion);
        if (!r.keysRead)
            r.present.firmwareVersion.clear();
        r.present.lastUpdateTime = FormatTimeKey(CurrentFileTime());
    } else {
        if (!ReadVersionOid(r.present.firmwareVersion))
            r.present.firmwareVersion.clear();
        std::uint64_t now = CurrentFileTime();
        std::wstring upTime;
        std::uint32_t ticks = 0;
        r.keysRead = ReadBootTime(upTime, ticks);
        if (r.keysRead) {
            SubtractTicks(now, ticks);
            r.present.lastBootTime = FormatTimeKey(now);
        }
    }
    return true;
}

// The shared skeleton: decide from the index and the cached file, fetch when needed.
std::wstring DeviceDataCache::Run(Request& r, bool validate, std::uint32_t* statusWord)
{
    if (!Prepare(r, validate))
        return {};
    bool fetch = false;
    if (r.foundName.empty()) {
        m_index.UpdateEntry(r.key, r.kind, r.present, true);
        fetch = true;
    } else if (!validate || !r.keysRead) {
        // Not asked to check, or the device's state could not be read: the copy is used as it is.
        fetch = false;
    } else if (m_index.NeedsRefresh(r.key, r.kind, r.present)) {
        fetch = true;
    } else {
        std::error_code ec;
        std::uintmax_t size = fs::file_size(toPath(r.filePath), ec);
        fetch = ec || size < kSmallestReusedFile;
    }
    if (!fetch)
        return r.fallback();
    r.attempted = true;
    if (Fetch(r, statusWord))
        return r.filePath;
    if (!r.foundName.empty()) {
        // The old copy stays; its entry no longer claims the present state, so the next request
        // tries again.
        CacheEntryKeys unknown;
        unknown.isUsb = r.present.isUsb;
        m_index.UpdateEntry(r.key, r.kind, unknown, false);
    }
    return r.fallback();
}

// Runs the fetch of the request's kind.
bool DeviceDataCache::Fetch(Request& r, std::uint32_t* statusWord)
{
    switch (r.kind) {
    case CacheIndex::kPicture:
        return FetchImage(r, *statusWord);
    case CacheIndex::kCapabilities:
        return FetchCaps(r);
    default:
        return FetchStatusMonitor(r);
    }
}

// The device picture.
std::wstring DeviceDataCache::GetDeviceImage(std::uint32_t& statusWord)
{
    if (m_isUsb && (!(has(m_deviceId, L"QVR") || has(m_extDevId, L"QVR")) || !has(m_extDevId, L"CMP")))
        return {};
    Request r;
    r.kind = CacheIndex::kPicture;
    r.folderName = L"IMG_DB";
    r.extension = L".gif";
    return Run(r, true, &statusWord);
}

// The capability document.
std::wstring DeviceDataCache::GetDeviceCaps(bool& refreshed, bool validate)
{
    refreshed = false;
    Request r;
    r.kind = CacheIndex::kCapabilities;
    r.folderName = L"DeviceCaps";
    r.extension = L".xml";
    if (!validate) {
        std::wstring data = FileUtil::GetAllUsersFolder();
        if (data.empty())
            return {};
        r.folder = data + L"/" + r.folderName;
        r.key = StringUtil::ToSafeName(m_address);
        std::error_code ec;
        if (!r.key.empty() && fs::is_regular_file(toPath(r.folder + L"/" + r.key + r.extension), ec))
            r.foundName = r.key + r.extension;
        return r.fallback();
    }
    if (!has(m_deviceId, L"QVR") && !has(m_extDevId, L"QVR"))
        return {};
    std::uint32_t unused = 0;
    std::wstring path = Run(r, true, &unused);
    refreshed = r.attempted;
    return path;
}

// The status-monitor document.
std::wstring DeviceDataCache::GetStatusMonitorXml(bool validate)
{
    if (m_address.empty() || StringUtil::ToSafeName(m_address).empty())
        return {};
    Request r;
    r.kind = CacheIndex::kStatusMonitor;
    r.folderName = L"SM";
    r.extension = L".xml";
    std::uint32_t unused = 0;
    return Run(r, validate, &unused);
}

// Picture: USB through the device object; network: its name by SNMP, then GET "/images/" + name.
bool DeviceDataCache::FetchImage(Request& r, std::uint32_t& statusWord)
{
    // The fetch goes to a file of its own that replaces the cached copy only when it is whole.
    if (!createFolderOf(r.filePath))
        return false;
    plat::ReplacementFile file(toPath(r.filePath));
    if (!file.isOpen())
        return false;
    const std::wstring part = partName(file);
    bool ok = false;
    if (m_isUsb) {
        if (UsbFailed())
            return false;
        ok = UsbPicture(part);
        if (!ok)
            SetUsbFailed(true);
    } else {
        std::wstring name;
        if (ReadPictureName(name, statusWord)) {
            HTTPClient client;
            std::uint8_t* buffer = nullptr;
            std::uint32_t length = 0;
            if (client.Initialize(m_address) && client.Connect())
                ok = client.DownloadFile(L"/images/" + name, &buffer, &length, true, part, 0) != 0;
            std::free(buffer);
            client.Disconnect();
            ok = ok && FileUtil::LoadPicture(part) == 0;
        }
    }
    return ok && file.commit();
}

// Capability document, one USB transfer and one write at a time; network transfers run side by
// side, so a device that stalls holds no other device's document.
bool DeviceDataCache::FetchCaps(Request& r)
{
    if (m_isUsb) {
        CriticalSectionLock lock(capabilityLock());
        if (UsbFailed())
            return false;
        std::wstring text;
        bool ok = UsbCapabilities(text);
        SetUsbFailed(!ok);
        return storeDocument(text, r.filePath);
    }
    const std::wstring text = getDocument(m_address, L"/QVR/CAP.XML");
    CriticalSectionLock lock(capabilityLock());
    return storeDocument(text, r.filePath);
}

// Status-monitor document: USB chunked read into the file; network GET "/Glintpad/sm.xml".
bool DeviceDataCache::FetchStatusMonitor(Request& r)
{
    if (m_isUsb) {
        if (UsbFailed())
            return false;
        if (!createFolderOf(r.filePath))
            return false;
        plat::ReplacementFile file(toPath(r.filePath));
        if (!file.isOpen())
            return false;
        const std::wstring part = partName(file);
        QVRDevice device;
        device.Initialize(QVRUSBDevInfo(m_vendorId, m_productId, m_modelName));
        std::wstring document;
        if (!device.ReadStatusDocument(document, true, part)) {
            SetUsbFailed(true);
            return false;
        }
        std::error_code ec;
        if (fs::file_size(file.path(), ec) == 0 || ec)
            return false; // the device had no document to give: that does not replace the copy
        return file.commit();
    }
    return storeDocument(getDocument(m_address, L"/Glintpad/sm.xml"), r.filePath);
}

// The firmware version object in one SNMP get with the application's read community.
bool DeviceDataCache::ReadVersionOid(std::wstring& version)
{
    using namespace VeltorFramework::SNMPSDK;
    if (m_address.empty())
        return false;
    std::wstring host = m_address;
    VeltorFramework::NetSDK::SIPAddress literal;
    if (!VeltorFramework::NetSDK::SIPAddress::FromString(host, literal) &&
        ResolveHostAddress(m_address, host) != S_OK)
        return false;
    std::wstring community = IUIManagerServices::Instance()->GetSnmpCommunity();
    if (community.empty())
        community = L"public";
    const std::wstring oid = plat::fromUtf8(kFirmwareOid);
    std::vector<SSNMPOidDesc> request{SSNMPOidDesc(oid, SSNMPOidDesc::kText)};
    SSNMPOidValueMap results;
    if (!SSNMP(community).requestSync(host, request, results, 1000))
        return false;
    auto it = results.find(oid);
    if (it == results.end())
        return false;
    std::wstring text = it->second.getStrVal();
    StringUtil::Trim(text, L'"');
    std::size_t blank = text.find(L' ');
    if (blank != std::wstring::npos)
        text.resize(blank);
    version = text;
    return true;
}

// The up-time walk; a walk that fails or reads nothing gives no boot time (never 0 ticks).
bool DeviceDataCache::ReadBootTime(std::wstring& upTimeText, std::uint32_t& ticks)
{
    if (m_address.empty())
        return false;
    OIDInterpreter snmp;
    snmp.SetDevice(m_address);
    OidValueMap values;
    int answers = 0;
    if (snmp.WalkOid(plat::fromUtf8(kUpTimeOid), values, &answers) == 0 || answers != 0 || values.empty())
        return false;
    const VeltorFramework::SNMPSDK::SSNMPOidValue& v = values.begin()->second;
    if (v.getKind() == VeltorFramework::SNMPSDK::SSNMPOidDesc::kBytes) {
        std::uint8_t four[4] = {};
        const std::vector<std::uint8_t>& b = v.getByteVal();
        std::copy_n(b.begin(), std::min<std::size_t>(4, b.size()), four);
        BytesToUInt32(ticks, four, true);
        return true;
    }
    const std::wstring& text = v.getStrVal();
    if (!text.empty()) {
        upTimeText = text;
        ticks = ParseTimeTicksText(text);
    }
    return true;
}

// The picture name: the first value of the picture-name column, quotes removed.
bool DeviceDataCache::ReadPictureName(std::wstring& name, std::uint32_t& statusWord)
{
    std::wstring resolved;
    if (ResolveHostAddress(m_address, resolved) != S_OK)
        return false;
    OIDInterpreter snmp;
    snmp.SetDevice(resolved);
    OidValueMap values;
    int answers = static_cast<int>(statusWord);
    int walked = snmp.WalkOid(plat::fromUtf8(kPictureNameOid), values, &answers);
    statusWord = static_cast<std::uint32_t>(answers);
    if (walked == 0 || values.empty())
        return false;
    name = values.begin()->second.getStrVal();
    StringUtil::Trim(name, L'"');
    return !name.empty();
}

// The USB picture into a file through the device object.
bool DeviceDataCache::UsbPicture(const std::wstring& path)
{
    QVRDevice device;
    device.Initialize(QVRUSBDevInfo(m_vendorId, m_productId, m_modelName));
    return device.GetPrintImage(path);
}

// The USB capability document through the device object.
bool DeviceDataCache::UsbCapabilities(std::wstring& text)
{
    QVRDevice device;
    device.Initialize(QVRUSBDevInfo(m_vendorId, m_productId, m_modelName));
    int openFailed = 0;
    return device.GetCapablity(text, openFailed);
}

// Splits "d:h:m:s.ss" from the right and sums it in hundredths of a second.
std::uint32_t DeviceDataCache::ParseTimeTicksText(const std::wstring& text)
{
    static const std::uint32_t scale[] = {100, 6000, 360000, 8640000};
    std::vector<std::wstring> parts = StringUtil::Split(text, L":");
    std::uint32_t sum = 0;
    std::size_t position = 0;
    for (auto it = parts.rbegin(); it != parts.rend() && position < 4; ++it, ++position) {
        if (it->empty())
            continue;
        if (position == 0) {
            plat::CNumbers c; // the device writes C conventions
            double v = std::trunc(std::wcstod(it->c_str(), nullptr) * 100.0);
            if (!(v > 0)) // negative or not a number
                continue;
            sum += static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::fmod(v, 4294967296.0)));
        } else {
            long long n = std::wcstoll(it->c_str(), nullptr, 10);
            sum += static_cast<std::uint32_t>(n) * scale[position];
        }
    }
    return sum;
}

// fileTime -= ticks x 100000 (TimeTicks are hundredths of a second).
void DeviceDataCache::SubtractTicks(std::uint64_t& fileTime, std::uint32_t ticks)
{
    fileTime -= static_cast<std::uint64_t>(ticks) * 100000ULL;
}

// Bytes 0 to 3 as a number in the given order.
std::uint32_t DeviceDataCache::BytesToUInt32(std::uint32_t& value, const std::uint8_t* bytes, bool lsbFirst)
{
    if (bytes == nullptr)
        return value = 0;
    value = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t b = bytes[i];
        value |= lsbFirst ? b << (8 * i) : b << (8 * (3 - i));
    }
    return value;
}

} // namespace QVR::DeviceIO
