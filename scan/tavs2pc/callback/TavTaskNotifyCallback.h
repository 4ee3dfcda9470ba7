// Where device events enter the scan-to-PC program: the device-task server's callback, which reads
// the task's monitor record and event data and sorts the event by monitor type and polled OID.
#pragma once

#include <common/TavTaskNotifyCallback.h>

#include <functional>
#include <string>

// Set by the first scan job of a run; every later scan start, network application list and fax job
// waits for the next run.
extern int g_bScanEngineEntered;

class CTavTaskNotifyCallback : public plat::com::ComObject<ITavTaskNotifyCallback> {
public:
    // The kinds of event the callback hands on.
    enum class EventKind { UsbScan, UsbFax, NetworkFax, NetworkScan };
    // What handles one kind: the task id, the monitor record, its size and the 8 event bytes.
    using EventHandler =
        std::function<HRESULT(ULONG taskId, const BYTE* record, std::size_t size, const BYTE* data)>;

    CTavTaskNotifyCallback();
    ~CTavTaskNotifyCallback() override;

    HRESULT OnEventNotify(ULONG taskId, ULONG data, ITavTaskInfo* task) override;
    HRESULT OnStatusNotify(ULONG taskId, ULONG status, ITavTaskInfo* task) override;

    // Sets the handler of one kind of event (the scan and fax event handling plugs in here); an
    // event without one is only logged.
    static void SetEventHandler(EventKind kind, EventHandler handler);

    // The answer of an event this run cannot take, which the device-task server's face delivers
    // again to the next run: CO_E_SERVER_STOPPING once the run ends, else
    // RPC_E_SERVERCALL_RETRYLATER (the run's job goes on), after telling the user, once a run, that
    // the request waits for it.
    static HRESULT LaterRun();
    // How the user is told that a request waits for the job of the run; none tells nobody.
    static void SetWaitNotice(std::function<void()> notice);

    static constexpr const char* kFaxOid = "1.3.6.1.4.1.236.11.5.11.81.12.16.1.2";
    static constexpr const char* kScanOid = "1.3.6.1.4.1.236.11.5.11.81.11.7.2.1.2";
    static constexpr const char* kStatusOid = "1.3.6.1.4.1.236.11.5.1.1.9.15.0";

private:
    // The device answers again: both configuration objects hear of it (texts of the caller).
    void DeviceStatusHandling(ULONG taskId, const std::string& address, const std::string& oid,
                              bool fromEvent);
    // A task met an error: the scan or the fax configuration object turns it into a status task.
    void TaskErrorHandling(ULONG taskId, const std::string& address, const std::string& oid);
    // Runs the handler of a kind, S_OK without one.
    HRESULT Dispatch(EventKind kind, ULONG taskId, const BYTE* record, std::size_t size, const BYTE* data);
};
