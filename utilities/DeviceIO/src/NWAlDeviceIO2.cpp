#include "DeviceIO/NWAlDeviceIO2.h"

#include <cstdlib>

#include "DevIOTrace.h"
#include "DeviceIO/ByteHelper.h"
#include "JobTableRecords.h"
#include "OemModelCode.h"
#include "plat/localaddresses.h"
#include "plat/text.h"

namespace Alert::DevIO {

namespace {

// The text without the double quotes at either end.
std::wstring withoutQuotes(const std::wstring& text)
{
    const std::size_t start = text.find_first_not_of(L'"');
    if (start == std::wstring::npos)
        return {};
    return text.substr(start, text.find_last_not_of(L'"') - start + 1);
}

} // namespace

// A default record, a client without a host.
NWAlDeviceIO2::NWAlDeviceIO2() = default;

// Nothing beyond the members.
NWAlDeviceIO2::~NWAlDeviceIO2() = default;

// The base, then the client's host (the copy opens nothing of the original's).
NWAlDeviceIO2::NWAlDeviceIO2(NWAlDeviceIO2& other) : NWAlDeviceIO(other), http_(other.http_) {}

// The same onto this object.
NWAlDeviceIO2& NWAlDeviceIO2::operator=(NWAlDeviceIO2& other)
{
    if (this != &other) {
        NWAlDeviceIO::operator=(other);
        http_ = other.http_;
    }
    return *this;
}

// The status object's hexadecimal text, two upper-case digits a byte.
long NWAlDeviceIO2::GetStatus(BYTE* status)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO2::GetStatus");
    OID_VAL value;
    if (GetOIDVal(kStatusOid, value) != 0)
        return kDevIOFailed;
    std::vector<BYTE> bytes;
    ByteHelper::ConverHexStringToByte2(value.value, bytes);
    for (std::size_t i = 0; i < 8; ++i)
        status[i] = bytes[i];
    return 0;
}

// One GET; the body goes to the file only when it came whole with 200.
long NWAlDeviceIO2::FetchToFile(const std::wstring& path, const std::wstring& file)
{
    http_.Initialize(devInfo_.ipAddress);
    if (!http_.Connect()) {
        http_.DisConnect();
        return kDevIONoConnection;
    }
    wchar_t* buffer = nullptr;
    DWORD count = 0;
    // Only a whole 200 answer takes the file's place.
    const int got = http_.Get(path, buffer, count, TRUE, file, 0);
    http_.DisConnect();
    std::free(buffer);
    return got ? 0 : kDevIOFailed;
}

// The document of the path.
long NWAlDeviceIO2::GetXML(std::wstring path, std::wstring& file)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO2::GetXML");
    return FetchToFile(path, file);
}

// This computer's IPv4 addresses, as the platform's helper lists its interfaces (the status
// monitor's job check takes the same list).
int NWAlDeviceIO2::GetHostIPAddress(std::vector<std::string>& addresses)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO2::GetHostIPAddress");
    addresses.clear();
    for (const plat::ResolvedAddress& a : plat::localAddresses(AF_INET))
        if (!a.text.empty())
            addresses.push_back(a.text);
    if (addresses.empty()) {
        trace.Log(L"Failed to get the host information.");
        return FALSE;
    }
    return TRUE;
}

// The records of this computer's addresses.
long NWAlDeviceIO2::InterpretJobTable(const std::string& raw, std::vector<_tabJOB>& jobs)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO2::InterpretJobTable");
    std::vector<std::string> own;
    GetHostIPAddress(own);
    qvrdevio::ReadJobTable(raw, own, jobs);
    return 0;
}

// The table object's bytes, zero bytes and all; kDevIONoValue when the device has no table.
long NWAlDeviceIO2::GetJobTable(std::vector<_tabJOB>& jobs)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO2::GetJobTable");
    std::string raw;
    if (const long rc = GetOIDBytes(kJobTableOid, raw); rc != 0)
        return rc == kDevIONoValue ? kDevIONoValue : kDevIOFailed;
    return InterpretJobTable(raw, jobs);
}

// No job of this computer printing, waiting or held. A device that says it has no table holds no
// job of ours that could be told; one that did not answer in time, or answered otherwise, may still
// hold one, and is asked again later.
int NWAlDeviceIO2::isPrinterJobTableEmpty()
{
    qvrdevio::Trace trace(L"NWAlDeviceIO2::isPrinterJobTableEmpty");
    std::vector<_tabJOB> jobs;
    if (const long rc = GetJobTable(jobs); rc != 0) {
        if (rc == kDevIONoValue) {
            trace.Log(L"The device has no job table: no job of this computer's");
            return TRUE;
        }
        trace.Log(L"The job table was not read: a job of this computer's may be there");
        return FALSE;
    }
    return qvrdevio::NoPendingJob(jobs) ? TRUE : FALSE;
}

// The device ID object.
long NWAlDeviceIO2::GetDeviceID(std::wstring& id)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO2::GetDeviceID");
    OID_VAL value;
    if (GetOIDVal(kDeviceIdOid, value) != 0)
        return kDevIONoValue;
    id = value.value;
    return 0;
}

// The first device's description.
long NWAlDeviceIO2::GetFullModelName(std::wstring& text)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO2::GetFullModelName");
    OID_VAL value;
    if (GetNext(kDescriptionOid, value) != 0)
        return kDevIONoValue;
    text = value.value;
    return 0;
}

// The description's model code.
long NWAlDeviceIO2::GetModelName(std::wstring& code)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO2::GetModelName");
    OID_VAL value;
    if (GetNext(kDescriptionOid, value) != 0)
        return 0;
    code = qvrdevio::OemModelCode(value.value);
    return 0;
}

// The picture's name over SNMP, the picture over HTTP.
long NWAlDeviceIO2::GetPrinterImage2(std::wstring& file)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO2::GetPrinterImage2");
    OID_VAL value;
    if (GetNext(kPictureOid, value) != 0)
        return kDevIOFailed;
    return FetchToFile(L"/images/" + withoutQuotes(value.value), file);
}

// The cached picture, else the device's.
long NWAlDeviceIO2::GetPrinterImage(std::wstring& name)
{
    qvrdevio::Trace trace(L"NWAlDeviceIO2::GetPrinterImage");
    std::wstring folder;
    if (helper_.GetImageFilePath(folder, false) != 0)
        return kDevIONoFolder;
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"/\\") != std::wstring::npos)
        return kDevIOFailed;
    name = folder + L"/" + name + L".gif";
    if (helper_.isFileExist(name))
        return 0;
    return GetPrinterImage2(name);
}

} // namespace Alert::DevIO
