// The recording fax package and device engine.
#include "RecordingPackage.h"

#include <plat/com_connection.h>
#include <plat/com_dispatch.h>
#include <plat/com_enum.h>
#include <plat/com_stream.h>
#include <plat/text.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace faxrelaytest {
namespace {

// Made at its first use, whatever the order in which static objects start; lives as long as the
// process.
PackageScript& theScript()
{
    static PackageScript* s = new PackageScript;
    return *s;
}

void record(std::wstring call)
{
    std::lock_guard<std::mutex> l(theScript().lock);
    if (!theScript().callLog.empty())
        std::ofstream(theScript().callLog, std::ios::app) << plat::toUtf8(call) << "\n";
    theScript().calls.push_back(std::move(call));
}

void setText(char16_t* field, std::size_t units, const std::wstring& text)
{
    std::memset(field, 0, units * sizeof(char16_t));
    std::u16string u = plat::toUtf16(text);
    u.resize(std::min(u.size(), units - 1));
    std::memcpy(field, u.data(), u.size() * sizeof(char16_t));
}

std::filesystem::path imagePath(ULONG id)
{
    char name[16];
    std::snprintf(name, sizeof name, "%09u", id);
    return theScript().dataFolder / name;
}

void writeFile(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(p.c_str(), 0600);
}

// Under the script's lock: a new fax record, its image path set.
ULONG newFaxLocked()
{
    const ULONG id = ++theScript().lastFax;
    FaxRecord r{};
    r.head.RecordSize = FAX_RECORD_SIZE;
    r.head.ID = id;
    setText(r.ImageFile, 256, plat::fromUtf8(imagePath(id).string()));
    theScript().faxes[id] = r;
    return id;
}

ULONG newJobLocked(ULONG faxId, std::int32_t state, const std::wstring& recipient)
{
    const ULONG id = ++theScript().lastJob;
    JobRecord j{};
    j.head.RecordSize = JOB_RECORD_SIZE;
    j.head.ID = id;
    j.head.Flags = JOB_DEVICE_IPV4;
    j.JobState = state;
    j.RefFaxID = faxId;
    j.TotalPages = 1;
    setText(j.szRecipient, 512, recipient);
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&now, &tm);
    j.TimePCStart =
        RecordTime{static_cast<std::uint16_t>(tm.tm_year + 1900), static_cast<std::uint16_t>(tm.tm_mon + 1),
                   static_cast<std::uint16_t>(tm.tm_mday),        static_cast<std::uint16_t>(tm.tm_hour),
                   static_cast<std::uint16_t>(tm.tm_min),         static_cast<std::uint16_t>(tm.tm_sec)};
    setText(j.szDeviceModel, 40, L"Calder FX-100");
    theScript().jobs[id] = j;
    return id;
}

template <class Map> HRESULT firstId(Map& map, ULONG* out)
{
    if (!out)
        return E_POINTER;
    std::lock_guard<std::mutex> l(theScript().lock);
    *out = 0;
    if (map.empty())
        return S_FALSE;
    *out = map.begin()->first;
    return S_OK;
}

template <class Map> HRESULT nextId(Map& map, ULONG id, ULONG* out)
{
    if (!out)
        return E_POINTER;
    std::lock_guard<std::mutex> l(theScript().lock);
    *out = 0;
    auto it = map.upper_bound(id);
    if (it == map.end())
        return S_FALSE;
    *out = it->first;
    return S_OK;
}

template <class Map> HRESULT getRecord(Map& map, ULONG id, IStream** out, ULONG size)
{
    if (!out)
        return E_POINTER;
    std::lock_guard<std::mutex> l(theScript().lock);
    auto it = map.find(id);
    if (it == map.end())
        return E_FE_RECORD_NOT_FOUND;
    return plat::com::createMemoryStream(&it->second, std::min<std::size_t>(size, sizeof it->second), out);
}

template <class Map> HRESULT setRecord(Map& map, ULONG id, IStream* in, ULONG size)
{
    using Record = typename Map::mapped_type;
    if (!in || size != sizeof(Record))
        return E_INVALIDARG;
    Record r{};
    ULONG read = 0;
    if (FAILED(in->Read(&r, size, &read)) || read != size)
        return E_FE_DATA_DAMAGED;
    std::lock_guard<std::mutex> l(theScript().lock);
    auto it = map.find(id);
    if (it == map.end())
        return E_FE_RECORD_NOT_FOUND;
    it->second = r;
    return S_OK;
}

class RecordingPackage final : public plat::com::ComObject<plat::com::DispatchImpl<IFaxPackage4>, ICommunity,
                                                           IConnectionPointContainer> {
public:
    RecordingPackage()
    {
        std::lock_guard<std::mutex> l(theScript().lock);
        ++theScript().instances;
    }

    // --- records
    HRESULT CreateEmptyFaxRecord(ULONG* pID) override
    {
        if (!pID)
            return E_POINTER;
        std::unique_lock<std::mutex> l(theScript().lock);
        theScript().released.wait_for(l, std::chrono::seconds(30), [] { return !theScript().holdIntake; });
        *pID = newFaxLocked();
        theScript().calls.push_back(L"CreateEmptyFaxRecord");
        return S_OK;
    }
    HRESULT DeleteFaxRecord(ULONG ID) override
    {
        record(L"DeleteFaxRecord " + std::to_wstring(ID));
        std::lock_guard<std::mutex> l(theScript().lock);
        return theScript().faxes.erase(ID) ? S_OK : E_FE_RECORD_NOT_FOUND;
    }
    HRESULT GetFirstFaxID(ULONG* pID) override { return firstId(theScript().faxes, pID); }
    HRESULT GetNextFaxID(ULONG ID, ULONG* pID) override { return nextId(theScript().faxes, ID, pID); }
    HRESULT GetFaxRecord(ULONG ID, IStream** ppinf, ULONG size) override
    {
        return getRecord(theScript().faxes, ID, ppinf, size);
    }
    HRESULT SetFaxRecord(ULONG ID, IStream* pinfRecord, ULONG size) override
    {
        record(L"SetFaxRecord " + std::to_wstring(ID));
        return setRecord(theScript().faxes, ID, pinfRecord, size);
    }
    HRESULT LockFaxStorage(ULONG ID, ULONG dwTimeoutMS) override
    {
        record(L"LockFaxStorage " + std::to_wstring(ID) + L" " + std::to_wstring(dwTimeoutMS));
        return theScript().faxLockResult;
    }
    HRESULT UnlockFaxStorage(ULONG ID) override
    {
        record(L"UnlockFaxStorage " + std::to_wstring(ID));
        return S_OK;
    }
    HRESULT CreateEmptyJobRecord(ULONG* pID) override
    {
        if (!pID)
            return E_POINTER;
        record(L"CreateEmptyJobRecord");
        std::lock_guard<std::mutex> l(theScript().lock);
        *pID = ++theScript().lastJob;
        JobRecord j{};
        j.head.RecordSize = JOB_RECORD_SIZE;
        j.head.ID = *pID;
        theScript().jobs[*pID] = j;
        return S_OK;
    }
    HRESULT DeleteJobRecord(ULONG ID) override
    {
        record(L"DeleteJobRecord " + std::to_wstring(ID));
        std::lock_guard<std::mutex> l(theScript().lock);
        return theScript().jobs.erase(ID) ? S_OK : E_FE_RECORD_NOT_FOUND;
    }
    HRESULT GetFirstJobID(ULONG* pID) override { return firstId(theScript().jobs, pID); }
    HRESULT GetNextJobID(ULONG ID, ULONG* pID) override { return nextId(theScript().jobs, ID, pID); }
    HRESULT GetJobRecord(ULONG ID, IStream** ppinf, ULONG size) override
    {
        return getRecord(theScript().jobs, ID, ppinf, size);
    }
    HRESULT SetJobRecord(ULONG ID, IStream* pinfRecord, ULONG size) override
    {
        record(L"SetJobRecord " + std::to_wstring(ID));
        return setRecord(theScript().jobs, ID, pinfRecord, size);
    }
    HRESULT LockJobStorage(ULONG ID, ULONG dwTimeoutMS) override
    {
        record(L"LockJobStorage " + std::to_wstring(ID) + L" " + std::to_wstring(dwTimeoutMS));
        return theScript().jobLockResult;
    }
    HRESULT UnlockJobStorage(ULONG ID) override
    {
        record(L"UnlockJobStorage " + std::to_wstring(ID));
        return S_OK;
    }
    HRESULT LockStorage(ULONG ID, ULONG dwTimeoutMS) override { return LockFaxStorage(ID, dwTimeoutMS); }
    HRESULT UnlockStorage(ULONG ID) override { return UnlockFaxStorage(ID); }

    // --- printing, not the server's
    HRESULT ClearFileList() override { return E_NOTIMPL; }
    HRESULT AddFile(const BSTR&) override { return E_NOTIMPL; }
    HRESULT StartPrinting() override { return E_NOTIMPL; }
    HRESULT SetCoverPage(IStream*) override { return E_NOTIMPL; }
    HRESULT RemoveCoverPage() override { return E_NOTIMPL; }
    HRESULT ClearRecipientList() override { return E_NOTIMPL; }
    HRESULT DestroySelectedFax() override { return E_NOTIMPL; }
    HRESULT QueryJournal() override { return E_NOTIMPL; }
    HRESULT EnableInternalPrinting(LONG) override { return E_NOTIMPL; }
    HRESULT GetNetworkFaxLocationDescription(const BSTR&, BSTR*, BSTR*) override { return E_NOTIMPL; }

    HRESULT ProcessPrintJobFile(const BSTR& strFileName, ULONG* pID) override
    {
        if (!pID)
            return E_POINTER;
        record(L"ProcessPrintJobFile " + strFileName.str());
        std::ifstream in(plat::toUtf8(strFileName.str()), std::ios::binary);
        if (!in)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        const std::string data((std::istreambuf_iterator<char>(in)), {});
        std::lock_guard<std::mutex> l(theScript().lock);
        *pID = newFaxLocked();
        theScript().faxes[*pID].State = 5;
        writeFile(imagePath(*pID), "converted:" + data);
        return S_OK;
    }

    // --- sending
    HRESULT SelectDevice(const BSTR& bstrDeviceName) override
    {
        record(L"SelectDevice " + bstrDeviceName.str());
        return theScript().selectDeviceResult;
    }
    HRESULT SelectFax(ULONG FaxID) override
    {
        record(L"SelectFax " + std::to_wstring(FaxID));
        std::lock_guard<std::mutex> l(theScript().lock);
        if (FaxID != 0 && !theScript().faxes.count(FaxID))
            return E_FE_RECORD_NOT_FOUND;
        fax_ = FaxID;
        return S_OK;
    }
    HRESULT AddRecipient(const BSTR& strName, const BSTR& strNumber) override
    {
        record(L"AddRecipient " + strName.str() + L" " + strNumber.str());
        if (FAILED(theScript().addRecipientResult))
            return theScript().addRecipientResult;
        recipients_.push_back(strNumber.str());
        return S_OK;
    }
    HRESULT StartSending(LONG bHighQuality) override
    {
        record(L"StartSending " + std::to_wstring(bHighQuality));
        if (FAILED(theScript().startResult))
            return theScript().startResult;
        if (recipients_.empty() || fax_ == 0)
            return E_FAIL;
        {
            // As the engine leaves them: at the device, or ended with the send's failure.
            std::lock_guard<std::mutex> l(theScript().lock);
            const HRESULT end = theScript().holdSend ? S_OK : theScript().finishResult;
            const std::int32_t state = SUCCEEDED(end)                ? JS_SENDING
                                       : end == E_FE_MFP_AUTH_FAILED ? JS_AUTH_FAILED
                                                                     : JS_FAILED;
            for (const std::wstring& r : recipients_)
                for (int i = 0; i < theScript().jobsPerRecipient; ++i)
                    newJobLocked(fax_, state, r + L"\t" + r);
        }
        finishLater();
        return S_OK;
    }
    HRESULT StartResending(SAFEARRAY* saJobIDs) override
    {
        if (!saJobIDs || saJobIDs->size() == 0)
            return E_INVALIDARG;
        std::wstring ids;
        for (const VARIANT& v : saJobIDs->items())
            ids += L" " + std::to_wstring(v.ulVal);
        record(L"StartResending" + ids);
        if (FAILED(theScript().startResult))
            return theScript().startResult;
        finishLater();
        return S_OK;
    }
    HRESULT Cancel() override
    {
        record(L"Cancel");
        std::lock_guard<std::mutex> l(sendLock_);
        if (sending_ && !finished_) {
            finished_ = true;
            join();
            thread_ = std::thread([this] { fire(S_FE_CANCELED); });
        }
        return S_OK;
    }
    HRESULT EnableDebugTrace(LONG bEnabled) override
    {
        record(L"EnableDebugTrace " + std::to_wstring(bEnabled));
        if (theScript().traceThrows)
            throw std::runtime_error("trace");
        return theScript().traceResult;
    }

    // --- journal, intake, accounts
    HRESULT QueryJournalFast(const BSTR& bstrDeviceName, SAFEARRAY** out) override
    {
        return query(L"QueryJournalFast", theScript().fastJournal, bstrDeviceName, out);
    }
    HRESULT QueryJournalSlow(const BSTR& bstrDeviceName, SAFEARRAY** out) override
    {
        return query(L"QueryJournalSlow", theScript().slowJournal, bstrDeviceName, out);
    }
    HRESULT AddReceivedFax(const BSTR& bstrImageFile, ULONG* pdwFaxID, ULONG* pdwJobID) override
    {
        if (!pdwFaxID || !pdwJobID)
            return E_POINTER;
        record(L"AddReceivedFax " + bstrImageFile.str());
        std::ifstream in(plat::toUtf8(bstrImageFile.str()), std::ios::binary);
        if (!in)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        const std::string data((std::istreambuf_iterator<char>(in)), {});
        std::lock_guard<std::mutex> l(theScript().lock);
        *pdwFaxID = newFaxLocked();
        theScript().faxes[*pdwFaxID].head.Flags |= FAX_RECEIVED;
        writeFile(imagePath(*pdwFaxID), data);
        *pdwJobID = newJobLocked(*pdwFaxID, JS_RECEIVED, L"");
        return S_OK;
    }
    HRESULT CheckCredentials(const BSTR& device, const BSTR& name, const BSTR& pass) override
    {
        record(L"CheckCredentials " + device.str() + L" " + name.str() + L" " + pass.str());
        return theScript().credentialsResult;
    }
    HRESULT SetCredentials(const BSTR& name, const BSTR& pass) override
    {
        record(L"SetCredentials " + name.str() + L" " + pass.str());
        return S_OK;
    }
    HRESULT CheckCredentials2(const BSTR& device, const BSTR& name, const BSTR& pass, LONG bGroup) override
    {
        record(L"CheckCredentials2 " + device.str() + L" " + name.str() + L" " + pass.str() + L" " +
               std::to_wstring(bGroup));
        return theScript().credentialsResult;
    }
    HRESULT SetCredentials2(const BSTR& name, const BSTR& pass, LONG bGroup) override
    {
        record(L"SetCredentials2 " + name.str() + L" " + pass.str() + L" " + std::to_wstring(bGroup));
        return S_OK;
    }
    HRESULT SetCommunityName(const BSTR& bstrCommunity) override
    {
        if (bstrCommunity.isNull())
            return E_INVALIDARG;
        record(L"SetCommunityName " + bstrCommunity.str());
        return S_OK;
    }

    // --- events
    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override
    {
        return plat::com::ConnectionPoint::enumerate({&point_}, points);
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override
    {
        return plat::com::ConnectionPoint::find({&point_}, riid, point);
    }

protected:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kIFaxPackage4Info; }
    HRESULT InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs&, VARIANT*) override
    {
        return E_NOTIMPL;
    }

private:
    ~RecordingPackage() override
    {
        {
            std::lock_guard<std::mutex> l(sendLock_);
            join();
        }
        point_.clear();
        std::lock_guard<std::mutex> l(theScript().lock);
        --theScript().instances;
    }

    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    // The end of a send, on the package's own thread, unless the script holds it.
    void finishLater()
    {
        std::lock_guard<std::mutex> l(sendLock_);
        join();
        sending_ = true;
        finished_ = theScript().holdSend ? false : true;
        if (finished_) {
            const HRESULT result = theScript().finishResult;
            thread_ = std::thread([this, result] { fire(result); });
        }
    }

    void fire(HRESULT result) { point_.fire(3, {VARIANT(static_cast<LONG>(result))}); }

    HRESULT query(const wchar_t* name, std::map<std::wstring, JournalAnswer>& answers, const BSTR& device,
                  SAFEARRAY** out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        record(std::wstring(name) + L" " + device.str());
        std::lock_guard<std::mutex> l(theScript().lock);
        auto it = answers.find(device.str());
        if (it == answers.end())
            return E_FAIL;
        if (FAILED(it->second.result))
            return it->second.result;
        auto* pairs = new SAFEARRAY(VT_UI4, static_cast<ULONG>(2 * it->second.jobs.size()));
        LONG i = 0;
        for (const auto& [id, state] : it->second.jobs) {
            pairs->putElement(i++, VARIANT::fromUI4(id));
            pairs->putElement(i++, VARIANT::fromUI4(state));
            auto job = theScript().jobs.find(id);
            if (job != theScript().jobs.end())
                job->second.JobState = static_cast<std::int32_t>(state);
        }
        *out = pairs;
        return it->second.result;
    }

    ULONG fax_ = 0;
    std::vector<std::wstring> recipients_;
    plat::com::ConnectionPoint point_{static_cast<IFaxPackage4*>(this), DIID__IFaxPackageEvents};
    std::mutex sendLock_;
    std::thread thread_;
    bool sending_ = false, finished_ = false;
};

class RecordingDeviceEngine final : public plat::com::ComObject<plat::com::DispatchImpl<ILocFaxManager>,
                                                                plat::com::DispatchImpl<ITelvoManager>> {
public:
    HRESULT EnumLocalFaxes(IEnumString** pEnum) override
    {
        record(L"EnumLocalFaxes");
        std::lock_guard<std::mutex> l(theScript().lock);
        return plat::com::createStringEnumerator(theScript().localFaxes, pEnum);
    }
    HRESULT GetLocalFaxInfo(const BSTR& port, BSTR* manufacturer, BSTR* model, BSTR* deviceId, BSTR* portName,
                            unsigned short* vid, unsigned short* pid) override
    {
        record(L"GetLocalFaxInfo " + port.str());
        std::lock_guard<std::mutex> l(theScript().lock);
        auto it = theScript().deviceIds.find(port.str());
        if (it == theScript().deviceIds.end())
            return E_FAIL;
        *manufacturer = BSTR(L"Calder");
        *model = BSTR(L"FX-100");
        *deviceId = BSTR(it->second);
        *portName = BSTR(L"USB001");
        *vid = 0x1234;
        *pid = 0x5678;
        return S_OK;
    }
    HRESULT GetLocalFaxProperty(const BSTR&, ULONG, BSTR*) override { return E_NOTIMPL; }
    HRESULT QueryDeviceInfo(const BSTR& address, BSTR* model, BSTR* deviceId) override
    {
        record(L"QueryDeviceInfo " + address.str());
        std::unique_lock<std::mutex> l(theScript().lock);
        theScript().released.wait_for(l, std::chrono::seconds(30), [] { return !theScript().holdQuery; });
        if (FAILED(theScript().queryResult))
            return theScript().queryResult;
        auto it = theScript().deviceIds.find(address.str());
        if (it == theScript().deviceIds.end())
            return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
        *model = BSTR(L"FX-100");
        *deviceId = BSTR(it->second);
        return S_OK;
    }
    HRESULT StartSearch(ULONG) override { return E_NOTIMPL; }
    HRESULT CancelSearch() override { return E_NOTIMPL; }
    HRESULT GetDeviceProperty(const BSTR&, ULONG, BSTR*) override { return E_NOTIMPL; }

protected:
    const plat::com::InterfaceInfo& DispatchInfo() const override { return kILocFaxManagerInfo; }
    HRESULT InvokeMember(const plat::com::MemberInfo&, const plat::com::DispatchArgs&, VARIANT*) override
    {
        return E_NOTIMPL;
    }
};

HRESULT createPackage(IUnknown* outer, REFIID riid, void** object)
{
    if (FAILED(theScript().createResult)) {
        *object = nullptr;
        return theScript().createResult;
    }
    return plat::com::createObject<RecordingPackage>(outer, riid, object);
}

} // namespace

PackageScript& script()
{
    return theScript();
}

void resetScript(const std::filesystem::path& dataFolder)
{
    PackageScript& s = theScript();
    std::lock_guard<std::mutex> l(s.lock);
    s.dataFolder = dataFolder;
    std::error_code ec;
    std::filesystem::remove_all(dataFolder, ec);
    std::filesystem::create_directories(dataFolder);
    s.faxes.clear();
    s.jobs.clear();
    s.lastFax = s.lastJob = 0;
    s.createResult = s.traceResult = s.selectDeviceResult = s.addRecipientResult = s.startResult = S_OK;
    s.traceThrows = s.holdSend = s.holdQuery = s.holdIntake = false;
    s.finishResult = S_FE_FINISHED;
    s.jobsPerRecipient = 1;
    s.jobLockResult = s.faxLockResult = s.credentialsResult = s.queryResult = S_OK;
    s.fastJournal.clear();
    s.slowJournal.clear();
    s.localFaxes.clear();
    s.deviceIds.clear();
    s.calls.clear();
}

bool called(const std::wstring& call)
{
    return callCount(call) > 0;
}

int callCount(const std::wstring& call)
{
    std::lock_guard<std::mutex> l(theScript().lock);
    return static_cast<int>(std::count(theScript().calls.begin(), theScript().calls.end(), call));
}

std::vector<std::wstring> callsStartingWith(const std::wstring& prefix)
{
    std::lock_guard<std::mutex> l(theScript().lock);
    std::vector<std::wstring> out;
    for (const std::wstring& c : theScript().calls)
        if (c.rfind(prefix, 0) == 0)
            out.push_back(c);
    return out;
}

ULONG addFax(const std::wstring& domain, const std::wstring& user, const std::string& image)
{
    std::lock_guard<std::mutex> l(theScript().lock);
    const ULONG id = newFaxLocked();
    FaxRecord& r = theScript().faxes[id];
    setText(r.szDomain, 260, domain);
    setText(r.szUser, 260, user);
    setText(r.szComputer, 260, L"desk");
    setText(r.szDocument, 260, L"Letter.odt");
    r.State = 5;
    writeFile(imagePath(id), image);
    return id;
}

ULONG addJob(ULONG faxId, std::int32_t state, const std::wstring& recipient)
{
    std::lock_guard<std::mutex> l(theScript().lock);
    return newJobLocked(faxId, state, recipient);
}

Registration::Registration(bool deviceEngine) : deviceEngine_(deviceEngine)
{
    plat::com::registerClass(CLSID_FaxPackage, &createPackage);
    if (deviceEngine_)
        plat::com::registerClass(CLSID_DeviceEngine, &plat::com::createObject<RecordingDeviceEngine>);
}

Registration::~Registration()
{
    plat::com::unregisterClass(CLSID_FaxPackage);
    if (deviceEngine_)
        plat::com::unregisterClass(CLSID_DeviceEngine);
}

} // namespace faxrelaytest
