#include "alertcore/NWAlDeviceIO2.h"

#include <filesystem>

#include "alertcore/ByteHelper.h"
#include "common/FileUtil.h"
#include "plat/localaddresses.h"
#include "plat/text.h"

namespace Alert {

namespace {

// Removes the double quotes at both ends.
std::wstring trimQuotes(std::wstring text)
{
    std::size_t start = text.find_first_not_of(L'"');
    if (start == std::wstring::npos)
        return {};
    std::size_t end = text.find_last_not_of(L'"');
    return text.substr(start, end - start + 1);
}

} // namespace

// The status object's two hexadecimal digits a byte.
long NWAlDeviceIO2::GetStatus(unsigned char status[8])
{
    std::wstring hex;
    if (GetOIDVal(kStatusOid, hex) != 0)
        return kDeviceFailure;
    for (int i = 0; i < 8; ++i) {
        std::size_t at = static_cast<std::size_t>(i) * 2;
        status[i] = at + 1 < hex.size() ? static_cast<unsigned char>(ByteHelper::HexDigit(hex[at]) << 4 |
                                                                     ByteHelper::HexDigit(hex[at + 1]))
                                        : 0;
    }
    return 0;
}

// The table object's bytes (as its hexadecimal text, which keeps zero bytes), cut into records.
long NWAlDeviceIO2::GetJobTable(std::vector<_tabJOB>& jobs)
{
    std::wstring hex;
    // An empty table is no failure: it holds no job.
    if (GetOIDVal(kJobTableOid, hex) == kDeviceFailure)
        return kDeviceFailure;
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(ByteHelper::HexDigit(hex[i]) << 4 | ByteHelper::HexDigit(hex[i + 1]));
    // The jobs of this computer's first IPv4 address (not its host name's, which may be loopback).
    const std::string own = plat::firstLocalIPv4();
    jobs = JobTable::ReadNetwork(bytes,
                                 own.empty() ? std::vector<std::string>() : std::vector<std::string>{own});
    return 0;
}

// The table read and looked at for active jobs.
int NWAlDeviceIO2::isPrinterJobTableEmpty()
{
    std::vector<_tabJOB> jobs;
    return GetJobTable(jobs) == 0 && JobTable::NoActiveJob(jobs) ? 1 : 0;
}

// The device id object's text.
long NWAlDeviceIO2::GetDeviceID(std::wstring& id)
{
    return GetOIDVal(kDeviceIdOid, id) == 0 ? 0 : E_FAIL;
}

// The first device description; an empty one is asked for once more.
long NWAlDeviceIO2::GetFullModelName(std::wstring& name)
{
    std::wstring value;
    if (GetNext(kDescriptionOid, value) != 0)
        return E_FAIL;
    if (value.empty()) {
        std::wstring again;
        if (GetNext(kDescriptionOid, again) == 0)
            name = again;
        return 0;
    }
    name = value;
    return 0;
}

// The picture's name over SNMP, the picture over HTTP, then the check that it is one.
long NWAlDeviceIO2::GetPrinterImage2(const std::wstring& outputFile)
{
    std::wstring pictureName;
    if (GetNext(kPictureOid, pictureName) != 0)
        return kDeviceFailure;
    std::wstring path = L"/images/" + trimQuotes(pictureName);
    http_.Initialize(device_.ipAddress);
    if (!http_.Connect())
        return kNoConnection;
    std::string body;
    DWORD size = 0;
    http_.Get(path, body, size, true, outputFile, 0);
    http_.DisConnect();
    return FileUtil::LoadPicture(outputFile) == 0 ? 0 : E_FAIL;
}

// The document into the file; a failed connection, a failed fetch or an answer other than 200 is a
// failure.
long NWAlDeviceIO2::GetXML(const std::wstring& path, const std::wstring& outputFile)
{
    http_.Initialize(device_.ipAddress);
    if (!http_.Connect())
        return E_FAIL;
    std::string body;
    DWORD size = 0;
    int ok = http_.Get(path, body, size, true, outputFile, 0);
    http_.DisConnect();
    return ok == 1 && http_.LastStatus() == 200 && std::filesystem::exists(plat::toUtf8(outputFile)) ? 0
                                                                                                     : E_FAIL;
}

} // namespace Alert
