// The fax package as the server uses it: one instance per operation, records through streams.
#include "FaxRelayPackage.h"

#include "CFaxRelayModule.h"

#include <plat/com_stream.h>
#include <plat/text.h>

#include <cstring>

namespace faxrelay {
namespace {

// Reads exactly `size` bytes of the record through the getter's stream.
template <class Get> HRESULT readRecord(Get get, void* record, ULONG size)
{
    ComPtr<IStream> stream;
    HRESULT hr = get(stream.put());
    if (FAILED(hr))
        return hr;
    if (!stream)
        return E_UNEXPECTED;
    ULONG read = 0;
    hr = stream->Read(record, size, &read);
    if (FAILED(hr))
        return hr;
    return read == size ? S_OK : E_FE_DATA_DAMAGED;
}

template <class Set> HRESULT writeRecord(Set set, const void* record, ULONG size)
{
    ComPtr<IStream> stream;
    HRESULT hr = plat::com::createMemoryStream(record, size, stream.put());
    if (FAILED(hr))
        return hr;
    return set(stream.get());
}

} // namespace

HRESULT CFaxRelayModule::CreatePackage(ComPtr<IFaxPackage>& package)
{
    package.reset();
    return CoCreateInstance(CLSID_FaxPackage, nullptr, CLSCTX_INPROC_SERVER, package);
}

HRESULT CFaxRelayModule::OpenForWalk(RequestPackage& package)
{
    HRESULT hr = package.open(false);
    if (FAILED(hr))
        return hr;
    SwitchPackageTrace(package.get());
    return package->LockJobStorage(0, 5000);
}

HRESULT CFaxRelayModule::SwitchPackageTrace(IFaxPackage* package)
{
    if (!package)
        return E_INVALIDARG;
    try {
        return package->EnableDebugTrace(IsTracePackageOn() ? 1 : 0);
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT RequestPackage::open(bool traced)
{
    if (FAILED(com_.result()))
        return com_.result();
    HRESULT hr = CFaxRelayModule::CreatePackage(package_);
    if (SUCCEEDED(hr) && traced)
        hr = CFaxRelayModule::SwitchPackageTrace(package_.get());
    return hr;
}

HRESULT ReadFaxRecord(IFaxPackage* package, ULONG id, FaxRecord& record)
{
    std::memset(&record, 0, sizeof record);
    return readRecord([&](IStream** s) { return package->GetFaxRecord(id, s, FAX_RECORD_SIZE); }, &record,
                      FAX_RECORD_SIZE);
}

HRESULT WriteFaxRecord(IFaxPackage* package, ULONG id, const FaxRecord& record)
{
    return writeRecord([&](IStream* s) { return package->SetFaxRecord(id, s, FAX_RECORD_SIZE); }, &record,
                       FAX_RECORD_SIZE);
}

HRESULT ReadJobRecord(IFaxPackage* package, ULONG id, JobRecord& record)
{
    std::memset(&record, 0, sizeof record);
    const HRESULT hr = readRecord([&](IStream** s) { return package->GetJobRecord(id, s, JOB_RECORD_SIZE); },
                                  &record, JOB_RECORD_SIZE);
    if (SUCCEEDED(hr) && record.head.RecordSize != JOB_RECORD_SIZE)
        return E_FE_RECORD_INCOMPATIBLE;
    return hr;
}

HRESULT WriteJobRecord(IFaxPackage* package, ULONG id, const JobRecord& record)
{
    return writeRecord([&](IStream* s) { return package->SetJobRecord(id, s, JOB_RECORD_SIZE); }, &record,
                       JOB_RECORD_SIZE);
}

std::wstring RecordText(const char16_t* field, std::size_t units)
{
    std::size_t n = 0;
    while (n < units && field[n] != 0)
        ++n;
    return plat::fromUtf16(std::u16string(field, n));
}

void SetRecordText(char16_t* field, std::size_t units, const std::wstring& text)
{
    std::memset(field, 0, units * sizeof(char16_t));
    std::u16string u = plat::toUtf16(text);
    if (u.size() > units - 1)
        u.resize(units - 1);
    std::memcpy(field, u.data(), u.size() * sizeof(char16_t));
}

} // namespace faxrelay
