// A fax package and a device engine for the fax server's tests and fuzzers: records kept in memory,
// results a test scripts, every call recorded. Registered in process under the engine's class ids,
// so the server creates them as it would create the engine's own.
#pragma once

#include <faxcore/TelvoLib.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace faxrelaytest {

// A device journal answer: its result and the (job, state) pairs.
struct JournalAnswer {
    HRESULT result = S_OK;
    std::vector<std::pair<ULONG, ULONG>> jobs;
};

// What every package and device engine of the process does, and what they were asked.
struct PackageScript {
    std::mutex lock;
    std::filesystem::path dataFolder; // image files, "%09u" by fax id
    std::map<ULONG, FaxRecord> faxes;
    std::map<ULONG, JobRecord> jobs;
    ULONG lastFax = 0, lastJob = 0;

    HRESULT createResult = S_OK; // CoCreateInstance of the package
    HRESULT traceResult = S_OK;
    bool traceThrows = false;
    HRESULT selectDeviceResult = S_OK;
    HRESULT addRecipientResult = S_OK;
    HRESULT startResult = S_OK;
    HRESULT finishResult = S_FE_FINISHED; // OnSendingFinished of a send that is not cancelled
    bool holdSend = false;                // the end comes only with a cancel
    int jobsPerRecipient = 1;
    HRESULT jobLockResult = S_OK;
    HRESULT faxLockResult = S_OK;
    HRESULT credentialsResult = S_OK;
    std::map<std::wstring, JournalAnswer> fastJournal, slowJournal; // by device; none: E_FAIL

    // The device engine.
    std::vector<std::wstring> localFaxes;           // port file names
    std::map<std::wstring, std::wstring> deviceIds; // by port file name or address
    HRESULT queryResult = S_OK;
    bool holdQuery = false;           // a device query waits (at most 30 s) until this is cleared
    bool holdIntake = false;          // a new empty fax record waits (at most 30 s) until this is cleared
    std::condition_variable released; // told when holdQuery or holdIntake is cleared

    std::vector<std::wstring> calls; // "Name arg arg" of every call that matters
    std::filesystem::path callLog;   // each call also appended here as a line, when set
    int instances = 0;               // packages alive
};

PackageScript& script();
// Empties the script: no records, default results, data files in dataFolder (emptied).
void resetScript(const std::filesystem::path& dataFolder);
// Whether a call was recorded (its whole text), and how often.
bool called(const std::wstring& call);
int callCount(const std::wstring& call);
// The calls that begin with the prefix, in order.
std::vector<std::wstring> callsStartingWith(const std::wstring& prefix);

// Stores records directly: a fax of the account with an image file holding the bytes, a job of it.
ULONG addFax(const std::wstring& domain, const std::wstring& user, const std::string& image = "image");
ULONG addJob(ULONG faxId, std::int32_t state, const std::wstring& recipient = L"0123\tAlice");

// The package and (unless the engine library's own is used) device engine classes registered
// while it lives.
class Registration {
public:
    explicit Registration(bool deviceEngine = true);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    bool deviceEngine_;
};

} // namespace faxrelaytest
