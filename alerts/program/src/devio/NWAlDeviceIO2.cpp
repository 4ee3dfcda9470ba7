#include "alertcore/NWAlDeviceIO2.h"
#include "alertcore/NWAlDeviceIO.h"

#include <filesystem>

#include "common/FileUtil.h"
#include "plat/text.h"

namespace Alert {

namespace {

// Removes the double quotes at both ends.
std::wstring trimQuotes(const std::wstring& text)
{
    const std::size_t start = text.find_first_not_of(L'"');
    if (start == std::wstring::npos)
        return {};
    return text.substr(start, text.find_last_not_of(L'"') - start + 1);
}

} // namespace

// The library's target, with the stored community and one retry.
long NWAlDeviceIO2::Initialize(const DEV_INFO& device)
{
    DevIO::NWAlDeviceIO2::Initialize(WithStoredCommunity(device));
    target_.setRetryCount(1);
    return 0;
}

// The first device description; an empty one is asked for once more.
long NWAlDeviceIO2::GetFullModelName(std::wstring& name)
{
    std::wstring value;
    if (DevIO::NWAlDeviceIO2::GetFullModelName(value) != 0)
        return E_FAIL;
    if (value.empty()) {
        std::wstring again;
        if (DevIO::NWAlDeviceIO2::GetFullModelName(again) == 0)
            name = again;
        return 0;
    }
    name = value;
    return 0;
}

// The picture's name over SNMP, the picture over HTTP, then the check that it is one.
long NWAlDeviceIO2::GetPrinterImage2(const std::wstring& outputFile)
{
    DevIO::OID_VAL pictureName;
    if (GetNext(kPictureOid, pictureName) != 0)
        return kDeviceFailure;
    http_.Initialize(devInfo_.ipAddress);
    if (!http_.Connect())
        return kNoConnection;
    std::string body;
    DWORD size = 0;
    http_.Get(L"/images/" + trimQuotes(pictureName.value), body, size, true, outputFile, 0);
    http_.DisConnect();
    return FileUtil::LoadPicture(outputFile) == 0 ? 0 : E_FAIL;
}

// The document into the file; a failed connection, a failed fetch or an answer other than 200 is a
// failure.
long NWAlDeviceIO2::GetXML(const std::wstring& path, const std::wstring& outputFile)
{
    http_.Initialize(devInfo_.ipAddress);
    if (!http_.Connect())
        return E_FAIL;
    std::string body;
    DWORD size = 0;
    const int ok = http_.Get(path, body, size, true, outputFile, 0);
    http_.DisConnect();
    return ok == 1 && http_.LastStatus() == 200 && std::filesystem::exists(plat::toUtf8(outputFile)) ? 0
                                                                                                     : E_FAIL;
}

} // namespace Alert
