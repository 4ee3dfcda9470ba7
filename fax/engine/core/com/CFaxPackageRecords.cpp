// The fax package's record, reservation, print-job, received-fax and credential calls, and its
// table-driven IDispatch.
#include "CFaxPackage.h"

#include "PrintJobScan.h"

#include "plat/com_stream.h"
#include "plat/path.h"
#include "plat/secret.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace {

// "INFINITE" or the milliseconds.
std::string TimeoutText(ULONG ms)
{
    return ms == 0xFFFFFFFFu ? std::string("INFINITE") : std::to_string(ms) + " ms";
}

unsigned Low32(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

unsigned Hex(HRESULT hr)
{
    return static_cast<unsigned>(hr);
}

// The value behind an id pointer for the trace, 0 for none.
unsigned Value(const ULONG* p)
{
    return p ? static_cast<unsigned>(*p) : 0;
}

// A whole file's bytes; false when it cannot be opened or read.
bool ReadWholeFile(const std::wstring& name, std::vector<std::uint8_t>& bytes)
{
    std::ifstream in(plat::toPath(name), std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        return false;
    in.seekg(0);
    bytes.resize(static_cast<std::size_t>(size));
    return size == 0 || static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

} // namespace

// Under the whole fax storage.
HRESULT CFaxPackage::CreateEmptyFaxRecord(ULONG* pID)
{
    Trace("ENTER CFaxPackage::CreateEmptyFaxRecord(pID=%08Xh)\n", Low32(pID));
    HRESULT hr = EnsureEngine();
    if (SUCCEEDED(hr) && SUCCEEDED(hr = m_storage->LockFaxStorage(0, 0xFFFFFFFFu))) {
        hr = m_storage->CreateEmptyFaxRecord(pID);
        m_storage->UnlockFaxStorage(0);
    }
    Trace("LEAVE CFaxPackage::CreateEmptyFaxRecord hr=%08Xh\n", Hex(hr));
    return hr;
}

// Under the whole job storage.
HRESULT CFaxPackage::CreateEmptyJobRecord(ULONG* pID)
{
    Trace("ENTER CFaxPackage::CreateEmptyJobRecord(pID=%08Xh)\n", Low32(pID));
    HRESULT hr = EnsureEngine();
    if (SUCCEEDED(hr) && SUCCEEDED(hr = m_storage->LockJobStorage(0, 0xFFFFFFFFu))) {
        hr = m_storage->CreateEmptyJobRecord(pID);
        m_storage->UnlockJobStorage(0);
    }
    Trace("LEAVE CFaxPackage::CreateEmptyJobRecord hr=%08Xh\n", Hex(hr));
    return hr;
}

#define FORWARD(call, enter, leave, ...)                                                                     \
    Trace enter;                                                                                             \
    HRESULT hr = EnsureEngine();                                                                             \
    if (SUCCEEDED(hr))                                                                                       \
        hr = m_storage->call;                                                                                \
    Trace(leave, __VA_ARGS__);                                                                               \
    return hr

HRESULT CFaxPackage::DeleteFaxRecord(ULONG ID)
{
    FORWARD(DeleteFaxRecord(ID), ("ENTER CFaxPackage::DeleteFaxRecord(ID=%i)\n", static_cast<int>(ID)),
            "LEAVE CFaxPackage::DeleteFaxRecord hr=%08Xh\n", Hex(hr));
}

HRESULT CFaxPackage::DeleteJobRecord(ULONG ID)
{
    FORWARD(DeleteJobRecord(ID), ("ENTER CFaxPackage::DeleteJobRecord(ID=%i)\n", static_cast<int>(ID)),
            "LEAVE CFaxPackage::DeleteJobRecord hr=%08Xh\n", Hex(hr));
}

HRESULT CFaxPackage::GetFirstFaxID(ULONG* pID)
{
    FORWARD(GetFirstFaxID(pID), ("ENTER CFaxPackage::GetFirstFaxID(pID=%08Xh)\n", Low32(pID)),
            "LEAVE CFaxPackage::GetFirstFaxID hr=%08Xh\n", Hex(hr));
}

HRESULT CFaxPackage::GetFirstJobID(ULONG* pID)
{
    FORWARD(GetFirstJobID(pID), ("ENTER CFaxPackage::GetFirstJobID(pID=%08Xh)\n", Low32(pID)),
            "LEAVE CFaxPackage::GetFirstJobID hr=%08Xh\n", Hex(hr));
}

HRESULT CFaxPackage::GetNextFaxID(ULONG ID, ULONG* pID)
{
    FORWARD(GetNextFaxID(ID, pID),
            ("ENTER CFaxPackage::GetNextFaxID(pID=%08Xh, ID=%u)\n", Low32(pID), Value(pID)),
            "LEAVE CFaxPackage::GetNextFaxID hr=%08Xh\n", Hex(hr));
}

HRESULT CFaxPackage::GetNextJobID(ULONG ID, ULONG* pID)
{
    FORWARD(GetNextJobID(ID, pID),
            ("ENTER CFaxPackage::GetNextJobID(pID=%08Xh, ID=%u)\n", Low32(pID), Value(pID)),
            "LEAVE CFaxPackage::GetNextJobID hr=%08Xh\n", Hex(hr));
}

// The reservations, each with the process line; 0xFFFFFFFF waits for ever.
HRESULT CFaxPackage::LockFaxStorage(ULONG ID, ULONG dwTimeoutMS)
{
    FORWARD(LockFaxStorage(ID, dwTimeoutMS),
            ("ENTER CFaxPackage::LockFaxStorage<NONBLOCKING>(ID=%i Timeout=%s)\n", static_cast<int>(ID),
             TimeoutText(dwTimeoutMS).c_str());
            TraceProcess(), "LEAVE CFaxPackage::LockFaxStorage<NONBLOCKING>(ID=%i) hr=%08Xh\n",
            static_cast<int>(ID), Hex(hr));
}

HRESULT CFaxPackage::LockJobStorage(ULONG ID, ULONG dwTimeoutMS)
{
    FORWARD(LockJobStorage(ID, dwTimeoutMS),
            ("ENTER CFaxPackage::LockJobStorage<NONBLOCKING>(ID=%i Timeout=%s)\n", static_cast<int>(ID),
             TimeoutText(dwTimeoutMS).c_str());
            TraceProcess(), "LEAVE CFaxPackage::LockJobStorage<NONBLOCKING>(ID=%i) hr=%08Xh\n",
            static_cast<int>(ID), Hex(hr));
}

HRESULT CFaxPackage::LockStorage(ULONG ID, ULONG dwTimeoutMS)
{
    FORWARD(LockStorage(ID, dwTimeoutMS), ("ENTER CFaxPackage::LockStorage(ID=%i Timeout=%s)\n",
                                           static_cast<int>(ID), TimeoutText(dwTimeoutMS).c_str());
            TraceProcess(), "LEAVE CFaxPackage::LockStorage(ID=%i) hr=%08Xh\n", static_cast<int>(ID),
            Hex(hr));
}

HRESULT CFaxPackage::UnlockFaxStorage(ULONG ID)
{
    FORWARD(UnlockFaxStorage(ID), ("ENTER CFaxPackage::UnlockFaxStorage(ID=%i)\n", static_cast<int>(ID));
            TraceProcess(), "LEAVE CFaxPackage::UnlockFaxStorage(ID=%i) hr=%08Xh\n", static_cast<int>(ID),
            Hex(hr));
}

HRESULT CFaxPackage::UnlockJobStorage(ULONG ID)
{
    FORWARD(UnlockJobStorage(ID), ("ENTER CFaxPackage::UnlockJobStorage(ID=%i)\n", static_cast<int>(ID));
            TraceProcess(), "LEAVE CFaxPackage::UnlockJobStorage(ID=%i) hr=%08Xh\n", static_cast<int>(ID),
            Hex(hr));
}

HRESULT CFaxPackage::UnlockStorage(ULONG ID)
{
    FORWARD(UnlockStorage(ID), ("ENTER CFaxPackage::UnlockStorage(ID=%i)\n", static_cast<int>(ID));
            TraceProcess(), "LEAVE CFaxPackage::UnlockStorage(ID=%i) hr=%08Xh\n", static_cast<int>(ID),
            Hex(hr));
}

#undef FORWARD

// The first `size` bytes of the record, its size field set to `size`, as a new stream. A size
// larger than the record is refused rather than answered with no stream.
HRESULT CFaxPackage::GetRecord(bool fax, ULONG ID, IStream** ppinf, ULONG size)
{
    HRESULT hr = EnsureEngine();
    if (FAILED(hr))
        return hr;
    FaxRecord faxRecord{};
    JobRecord jobRecord{};
    auto* record = fax ? static_cast<void*>(&faxRecord) : static_cast<void*>(&jobRecord);
    const ULONG full = fax ? FAX_RECORD_SIZE : JOB_RECORD_SIZE;
    hr = fax ? m_storage->GetFaxRecord(ID, reinterpret_cast<LONG_PTR>(record), full)
             : m_storage->GetJobRecord(ID, reinterpret_cast<LONG_PTR>(record), full);
    if (FAILED(hr))
        return hr;
    std::uint32_t stored = 0;
    std::memcpy(&stored, record, sizeof stored);
    if (!ppinf || size < sizeof stored || stored < size)
        return E_INVALIDARG;
    std::memcpy(record, &size, sizeof size);
    return plat::com::createMemoryStream(record, size, ppinf) == S_OK ? S_OK : E_UNEXPECTED;
}

// Up to a whole record from the stream, stored when its size field says what was read; a stream
// whose size field does not match is refused rather than answered as if stored.
HRESULT CFaxPackage::SetRecord(bool fax, ULONG ID, IStream* pinfRecord)
{
    HRESULT hr = EnsureEngine();
    if (FAILED(hr))
        return hr;
    if (!pinfRecord)
        return E_INVALIDARG;
    FaxRecord faxRecord{};
    JobRecord jobRecord{};
    auto* record = fax ? static_cast<void*>(&faxRecord) : static_cast<void*>(&jobRecord);
    const ULONG full = fax ? FAX_RECORD_SIZE : JOB_RECORD_SIZE;
    ULONG read = 0;
    hr = pinfRecord->Read(record, full, &read);
    if (FAILED(hr))
        return hr;
    std::uint32_t stated = 0;
    std::memcpy(&stated, record, sizeof stated);
    if (read < sizeof stated || read != stated)
        return E_INVALIDARG;
    return fax ? m_storage->SetFaxRecord(ID, reinterpret_cast<LONG_PTR>(record), read)
               : m_storage->SetJobRecord(ID, reinterpret_cast<LONG_PTR>(record), read);
}

HRESULT CFaxPackage::GetFaxRecord(ULONG ID, IStream** ppinf, ULONG size)
{
    Trace("ENTER CFaxPackage::GetFaxRecord(ID=%i ppinf=%08Xh)\n", static_cast<int>(ID), Low32(ppinf));
    const HRESULT hr = GetRecord(true, ID, ppinf, size);
    Trace("LEAVE CFaxPackage::GetFaxRecord hr=%08Xh\n", Hex(hr));
    return hr;
}

HRESULT CFaxPackage::GetJobRecord(ULONG ID, IStream** ppinf, ULONG size)
{
    Trace("ENTER CFaxPackage::GetJobRecord(ID=%i p=%08Xh)\n", static_cast<int>(ID), Low32(ppinf));
    const HRESULT hr = GetRecord(false, ID, ppinf, size);
    Trace("LEAVE CFaxPackage::GetJobRecord hr=%08Xh\n", Hex(hr));
    return hr;
}

HRESULT CFaxPackage::SetFaxRecord(ULONG ID, IStream* pinfRecord, ULONG)
{
    Trace("ENTER CFaxPackage::SetFaxRecord(ID=%i)\n", static_cast<int>(ID));
    const HRESULT hr = SetRecord(true, ID, pinfRecord);
    Trace("LEAVE CFaxPackage::SetFaxRecord hr=%08Xh\n", Hex(hr));
    return hr;
}

HRESULT CFaxPackage::SetJobRecord(ULONG ID, IStream* pinfRecord, ULONG)
{
    Trace("ENTER CFaxPackage::SetJobRecord(ID=%i)\n", static_cast<int>(ID));
    const HRESULT hr = SetRecord(false, ID, pinfRecord);
    Trace("LEAVE CFaxPackage::SetJobRecord hr=%08Xh\n", Hex(hr));
    return hr;
}

// The file's pages found, then stored by the engine as a new fax record, its progress as events.
HRESULT CFaxPackage::ProcessPrintJobFile(const BSTR& strFileName, ULONG* pID)
{
    Trace("ENTER CFaxPackage::ProcessPrintJobFile(bEnabled=%ls)\n",
          strFileName.isNull() ? L"NULL" : strFileName.str().c_str());
    TraceProcess();
    HRESULT hr = EnsureEngine();
    if (FAILED(hr))
        return hr;
    std::vector<std::uint8_t> bytes;
    if (strFileName.isNull() || !ReadWholeFile(strFileName.str(), bytes))
        return E_UNEXPECTED;
    if (bytes.empty() || bytes.size() > 0xFFFFFFFFu) {
        hr = HRESULT_FROM_WIN32(1006); // an empty file cannot be mapped: ERROR_FILE_INVALID
    } else {
        std::vector<ULONG> pages;
        hr = ScanPrintJob(bytes.data(), static_cast<std::uint32_t>(bytes.size()), pages);
        ULONG id = 0;
        if (SUCCEEDED(hr))
            hr = m_helper->ProcessPrintJobFile(
                reinterpret_cast<LONG_PTR>(bytes.data()), static_cast<ULONG>(bytes.size()),
                reinterpret_cast<LONG_PTR>(pages.data()), static_cast<LONG>(pages.size()), &id);
        if (SUCCEEDED(hr) && pID)
            *pID = id;
    }
    Trace("LEAVE CFaxPackage::ProcessPrintJobFile() hr=%08Xh\n", Hex(hr));
    return hr;
}

// The engine's received fax.
HRESULT CFaxPackage::AddReceivedFax(const BSTR& bstrImageFile, ULONG* pdwFaxID, ULONG* pdwJobID)
{
    Trace("ENTER CFaxPackage::AddReceivedFax(ImageFile=%ls)\n",
          bstrImageFile.isNull() ? L"NULL" : bstrImageFile.str().c_str());
    TraceProcess();
    HRESULT hr = EnsureEngine();
    if (SUCCEEDED(hr)) {
        ComPtr<IFaxReceive> receive = EngineAs<IFaxReceive>();
        hr = receive ? receive->AddReceivedFax(bstrImageFile, pdwFaxID, pdwJobID) : E_NOINTERFACE;
    }
    Trace("LEAVE CFaxPackage::AddReceivedFax hr=%08Xh FaxID=%u JobID=%u\n", Hex(hr), Value(pdwFaxID),
          Value(pdwJobID));
    return hr;
}

// The account at the device, not the stored one; the password is never traced.
HRESULT CFaxPackage::CheckCredentials(const BSTR& bstrDeviceName, const BSTR& bstrName, const BSTR& bstrPass)
{
    Trace("ENTER CFaxPackage::CheckCredentials(bstrDeviceName=%ls, bstrName=%ls)\n",
          bstrDeviceName.isNull() ? L"NULL" : bstrDeviceName.str().c_str(),
          bstrName.isNull() ? L"NULL" : bstrName.str().c_str());
    TraceProcess();
    HRESULT hr = EnsureEngine();
    if (SUCCEEDED(hr)) {
        ComPtr<IFaxAuth> auth = EngineAs<IFaxAuth>();
        hr = auth ? auth->CheckCredentials(bstrDeviceName, bstrName, bstrPass, 0) : E_NOINTERFACE;
    }
    Trace("LEAVE CFaxPackage::CheckCredentials hr=%08Xh\n", Hex(hr));
    return hr;
}

HRESULT CFaxPackage::CheckCredentials2(const BSTR& bstrDeviceName, const BSTR& bstrName, const BSTR& bstrPass,
                                       LONG bGroup)
{
    Trace("ENTER CFaxPackage::CheckCredentials2(bstrDeviceName=%ls, bstrName=%ls, bGroup=%c)\n",
          bstrDeviceName.isNull() ? L"NULL" : bstrDeviceName.str().c_str(),
          bstrName.isNull() ? L"NULL" : bstrName.str().c_str(), bGroup ? 'T' : 'F');
    TraceProcess();
    HRESULT hr = EnsureEngine();
    if (SUCCEEDED(hr)) {
        ComPtr<IFaxAuth> auth = EngineAs<IFaxAuth>();
        hr = auth ? auth->CheckCredentials(bstrDeviceName, bstrName, bstrPass, bGroup) : E_NOINTERFACE;
    }
    Trace("LEAVE CFaxPackage::CheckCredentials2 hr=%08Xh\n", Hex(hr));
    return hr;
}

// The account the sends use; the password stays in the engine's memory.
HRESULT CFaxPackage::SetCredentials(const BSTR& bstrName, const BSTR& bstrPass)
{
    return SetCredentials2(bstrName, bstrPass, 0);
}

HRESULT CFaxPackage::SetCredentials2(const BSTR& bstrName, const BSTR& bstrPass, LONG bGroup)
{
    Trace("ENTER CFaxPackage::SetCredentials(bstrName=%ls)\n",
          bstrName.isNull() ? L"NULL" : bstrName.str().c_str());
    TraceProcess();
    HRESULT hr = EnsureEngine();
    if (SUCCEEDED(hr)) {
        ComPtr<IFaxAuth> auth = EngineAs<IFaxAuth>();
        hr = auth ? auth->SetCredentials(bstrName, bstrPass, bGroup) : E_NOINTERFACE;
    }
    Trace("LEAVE CFaxPackage::SetCredentials hr=%08Xh\n", Hex(hr));
    return hr;
}

// The members whose arguments are texts and numbers, an out value the call's result.
HRESULT CFaxPackage::InvokeMember(const plat::com::MemberInfo& member, const plat::com::DispatchArgs& args,
                                  plat::com::Variant* result)
{
    ULONG out = 0;
    // The id the call set, read once it has returned.
    const auto id = [&](HRESULT hr) {
        if (SUCCEEDED(hr) && result)
            *result = plat::com::Variant::fromUI4(out);
        return hr;
    };
    const auto n = [&](UINT i) { return static_cast<ULONG>(args.number(i)); };
    switch (member.id) {
    case 0x60020000:
        return id(CreateEmptyFaxRecord(&out));
    case 0x60020001:
        return DeleteFaxRecord(n(0));
    case 0x60020002:
        return id(GetFirstFaxID(&out));
    case 0x60020003:
        return id(GetNextFaxID(n(0), &out));
    case 0x60020006:
        return LockFaxStorage(n(0), n(1));
    case 0x60020007:
        return UnlockFaxStorage(n(0));
    case 0x60020008:
        return id(CreateEmptyJobRecord(&out));
    case 0x60020009:
        return DeleteJobRecord(n(0));
    case 0x6002000A:
        return id(GetFirstJobID(&out));
    case 0x6002000B:
        return id(GetNextJobID(n(0), &out));
    case 0x6002000E:
        return LockJobStorage(n(0), n(1));
    case 0x6002000F:
        return UnlockJobStorage(n(0));
    case 0x60020010:
        return LockStorage(n(0), n(1));
    case 0x60020011:
        return UnlockStorage(n(0));
    case 0x60020012:
        return ClearFileList();
    case 0x60020013:
        return AddFile(args.text(0));
    case 0x60020014:
        return StartPrinting();
    case 0x60020015:
        return Cancel();
    case 0x60020017:
        return RemoveCoverPage();
    case 0x60020018:
        return AddRecipient(args.text(0), args.text(1));
    case 0x60020019:
        return ClearRecipientList();
    case 0x6002001A:
        return StartSending(args.number(0));
    case 0x6002001C:
        return SelectFax(n(0));
    case 0x6002001D:
        return DestroySelectedFax();
    case 0x6002001E:
        return SelectDevice(args.text(0));
    case 0x6002001F:
        return QueryJournal();
    case 0x60020020:
        return EnableDebugTrace(args.number(0));
    case 0x60020021:
        return EnableInternalPrinting(args.number(0));
    case 0x60020023:
        return id(ProcessPrintJobFile(args.text(0), &out));
    case 0x60040000:
        return CheckCredentials(args.text(0), args.text(1), args.text(2));
    case 0x60040001:
        return SetCredentials(args.text(0), args.text(1));
    case 0x60050000:
        return CheckCredentials2(args.text(0), args.text(1), args.text(2), args.number(3));
    case 0x60050001:
        return SetCredentials2(args.text(0), args.text(1), args.number(2));
    default:
        return E_NOTIMPL;
    }
}
