#include "DeviceIO/DeviceIO_Helper.h"

#include <OEMFramework/COEMManager.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "DevIOTrace.h"
#include "DeviceIO/DeviceIORecords.h"
#include "DeviceIOIdText.h"
#include "OemModelCode.h"
#include "common/FileUtil.h"
#include "devicelist/NetworkAddress.h"
#include "plat/resolve.h"
#include "plat/text.h"
#include "statusmon/Spooler.h"

namespace Alert::DevIO {

namespace fs = std::filesystem;

namespace {

// The smallest cached file that counts as there.
constexpr std::uintmax_t kSmallestFile = 30;

} // namespace

// Nothing to make.
DeviceIO_Helper::DeviceIO_Helper() = default;

// Nothing to release.
DeviceIO_Helper::~DeviceIO_Helper() = default;

// Nothing to copy.
DeviceIO_Helper::DeviceIO_Helper(const DeviceIO_Helper&) {}

// Nothing to copy.
DeviceIO_Helper& DeviceIO_Helper::operator=(const DeviceIO_Helper&)
{
    return *this;
}

// The port's host name or IP address as the spooler keeps them, then the port name itself.
long DeviceIO_Helper::GetIpAddrFromPortNm(std::wstring port, std::wstring& address)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetIpAddrFromPortNm");
    Spooler::TcpPort config;
    if (Spooler::GetTcpPort(port, L"", config)) {
        if (!config.hostName.empty()) {
            if (IsIPAddress(config.hostName.c_str()))
                address = config.hostName;
            else
                return ResolveHostName(config.hostName, address);
        } else {
            address = config.ipAddress;
        }
    }
    if (address.empty() && IsIPAddress(port.c_str()))
        address = port;
    return 0;
}

// Through the platform's resolver, IPv4 only; a trailing line end goes first.
long DeviceIO_Helper::ResolveHostName(std::wstring name, std::wstring& address)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::ResolveHostName");
    std::string text = plat::toCodePage(name);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::vector<plat::ResolvedAddress> found;
    if (plat::resolveHost(text, AF_INET, found) != 0 || found.empty())
        return kDevIONoValue;
    address = plat::fromUtf8(found.front().text);
    return 0;
}

// Four groups, no leading "0".
int DeviceIO_Helper::IsIPAddress(const wchar_t* text)
{
    return text != nullptr && IsValidIPv4Text(text, true) ? TRUE : FALSE;
}

// A decimal digit.
int DeviceIO_Helper::IsNumber(wchar_t c)
{
    return c >= L'0' && c <= L'9' ? TRUE : FALSE;
}

// The OEM manager's full name with the manufacturer selected.
long DeviceIO_Helper::GetFullModelName(std::wstring model, std::wstring& full, std::wstring manufacturer)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetFullModelName");
    COEMManager oem;
    oem.Initialize();
    oem.setManufacturer(manufacturer);
    oem.GetFullModelName(model, full);
    oem.UnInitialize();
    return 0;
}

// "MFG:" up to ";".
long DeviceIO_Helper::GetManufacturer(std::wstring deviceId, std::wstring& manufacturer)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetManufacturer");
    std::wstring value;
    if (!qvrdevio::DeviceIdValue(deviceId, L"MFG", value))
        return kDevIONoValue;
    manufacturer = std::wstring(plat::trim(std::wstring_view(value)));
    return 0;
}

// "MDL:" up to ";", then its OEM model code.
long DeviceIO_Helper::GetModelName(std::wstring deviceId, std::wstring& code)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetModelName");
    std::wstring value;
    if (!qvrdevio::DeviceIdValue(deviceId, L"MDL", value))
        return kDevIONoValue;
    code = qvrdevio::OemModelCode(value);
    return 0;
}

// "QVR" anywhere, case counting.
int DeviceIO_Helper::isQVRSupportedDev(std::wstring text)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::isQVRSupportedDev");
    return text.find(L"QVR") != std::wstring::npos ? TRUE : FALSE;
}

// The data folder's picture folder, made with its parents.
long DeviceIO_Helper::GetImageFilePath(std::wstring& folder, bool forUI)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::GetImageFilePath");
    const std::wstring data = FileUtil::GetAllUsersFolder();
    if (!data.empty()) {
        const std::wstring path = data + (forUI ? L"/UIScripts/IMG_DB" : L"/IMG_DB_A");
        std::error_code ec;
        fs::create_directories(plat::toUtf8(path), ec);
        if (fs::is_directory(plat::toUtf8(path), ec)) {
            folder = path;
            return 0;
        }
    }
    folder = L" ";
    return kDevIOFailed;
}

// A readable regular file of 30 bytes or more.
int DeviceIO_Helper::isFileExist(std::wstring path)
{
    qvrdevio::Trace trace(L"DeviceIO_Helper::isFileExist");
    const fs::path file = plat::toUtf8(path);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec) || fs::file_size(file, ec) < kSmallestFile || ec)
        return FALSE;
    std::ifstream in(file, std::ios::binary);
    return in.is_open() ? TRUE : FALSE;
}

} // namespace Alert::DevIO
