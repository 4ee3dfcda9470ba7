// The device-task server's tasks: numbered from 1 and never reused, each its creator's (another user
// is refused; root may delete any), kept in the task file at create, delete and Save, and run while
// started. A custom monitor task runs its monitor class and signals it at the record's interval on
// the injectable clock (RunDue); every monitor event becomes a task event for the action's class.
// A user has at most kMaxTasksPerUser tasks (root any number). A running merge task gathers the
// events of its owner's tasks that it lists (another user's tasks it names are never held): each
// such event is held (the latest one of each task) and handed on when the merge interval ends, so a listed task's events
// go on at most once per merge interval; a task that no running merge lists hands its events on at
// once. Each event's data bytes (8 zeros before the first) are the task's GetData. An SNMP agent
// status task asks its poller for a read of the device at its interval; a read whose 8 bytes differ
// from the last ones read is kept, and fires the task with them when byte 0's level bits meet the
// task's mask byte. An SNMP agent scan task asks for a read of its scan-request address at its
// interval, and fires with the bytes at every answer: the device answers once for each press on its
// panel, so presses one poll apart each count. A click on a balloon is reported as the server's own
// message-tray task of the balloon's owner and icon, which its owner may read but never change.
// A spooler task fires with the printer and job changes its mask watches. A spooler task of root's is the
// machine's: its events go to every user, and every user may read its monitor and data, but only
// root changes or deletes it. A status notification (the test control) goes to the task's class
// as it is, never held.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "common/TavTaskService.h"
#include "tavserver/TavMonitorHost.h"
#include "tavserver/TavTask.h"
#include "tavserver/TavTaskRecords.h"
#include "tavserver/TavTaskStore.h"

struct TavTaskEvent {
    enum class Kind { Event, Status };
    ULONG taskId = 0;
    ULONG value = 0;
    std::uint32_t owner = 0;
    CLSID actionClass{};
    // The machine's task: every user's.
    bool everyone = false;
    Kind kind = Kind::Event;
};

// A change the spooler reported: its change flag and the printer.
struct TavSpoolerChange {
    std::uint32_t flag = 0;
    std::wstring printer;
};

class TavTaskTable : public ITavTaskService {
public:
    using EventFunction = std::function<void(const TavTaskEvent&)>;
    // Starts a read of a status task's device and returns at once; the reader hands the bytes to
    // StatusRead.
    using PollFunction = std::function<void(ULONG taskId, const TavStatusTarget& target)>;
    using StatusBytes = std::array<BYTE, 8>;
    static constexpr BYTE kLevelBits = 0x07;
    // A spooler mask's printer changes: added, set, deleted.
    static constexpr std::uint32_t kPrinterChanges = 0x7;
    // A spooler mask's job changes: added 0x100, set 0x200, deleted 0x400, written 0x800.
    static constexpr std::uint32_t kJobChanges = 0xFF00;
    static constexpr std::uint32_t kRoot = 0;
    static constexpr std::size_t kMaxTasksPerUser = 256;

    // Without a task file the tasks live in memory only.
    TavTaskTable(std::optional<std::filesystem::path> taskFile, EventFunction onEvent,
                 PollFunction poll = nullptr);
    ~TavTaskTable() override;
    TavTaskTable(const TavTaskTable&) = delete;
    TavTaskTable& operator=(const TavTaskTable&) = delete;

    // Reads the task file and starts the tasks saved running.
    void Load();

    HRESULT CreateTask(std::uint32_t caller, ULONG flags, const std::vector<BYTE>& monitor,
                       const std::vector<BYTE>& action, ULONG& taskId) override;
    HRESULT DeleteTask(std::uint32_t caller, ULONG taskId) override;
    HRESULT EnumTasks(std::uint32_t caller, ULONG filter, const GUID& product,
                      std::vector<ULONG>& taskIds) override;
    HRESULT OpenTask(std::uint32_t caller, ULONG taskId) override;
    HRESULT GetMonitor(std::uint32_t caller, ULONG taskId, std::vector<BYTE>& record) override;
    HRESULT SetMonitor(std::uint32_t caller, ULONG taskId, const std::vector<BYTE>& record) override;
    HRESULT GetData(std::uint32_t caller, ULONG taskId, std::vector<BYTE>& data) override;
    HRESULT Start(std::uint32_t caller, ULONG taskId) override;
    HRESULT Stop(std::uint32_t caller, ULONG taskId) override;
    HRESULT Save(std::uint32_t caller, ULONG taskId) override;

    // An event of a running task, as its monitor would report it (the test control); `data`, when
    // given, becomes the task's data bytes.
    HRESULT Fire(ULONG taskId, ULONG value, const std::optional<std::vector<BYTE>>& data = std::nullopt);
    // A status notification of a running task for its class (the test control).
    HRESULT FireStatus(ULONG taskId, ULONG status);
    // Whether a spooler task watching printer or job changes runs, so the spooler must be watched.
    bool SpoolerTasksRun() const;
    // Fires every running spooler task with the flags of the changes it watches, once.
    void SpoolerChanged(const std::vector<TavSpoolerChange>& changes);
    // A click on the balloon the owner showed at its icon: an event of the owner's message-tray task
    // of that icon (monitor type 0x70001, made at its first click) for the class the balloon named.
    HRESULT BalloonClicked(std::uint32_t owner, LONG iconId, const CLSID& clickClass);
    // The 8 status bytes a read of a status or scan task's device gave.
    void StatusRead(ULONG taskId, const StatusBytes& bytes);
    // A read of a status or scan task's device that got no answer.
    void StatusSilent(ULONG taskId);
    // Signals every custom monitor and polls every status task whose interval has passed at
    // `nowMs`, then hands on what each merge task whose interval has passed holds.
    void RunDue(std::uint64_t nowMs);
    // When the next custom monitor or merge task is due; none while none runs.
    std::optional<std::uint64_t> NextDue() const;
    // The tasks as they now are.
    std::vector<TavTask> Tasks() const;

private:
    struct Entry {
        TavTask live;
        TavTask saved;
        std::unique_ptr<TavMonitorHost> host;
        std::optional<std::vector<ULONG>> merge; // the listed tasks, while a merge task runs
        std::map<ULONG, ULONG> held;             // a merge task's gathered events: task -> value
        std::optional<TavStatusTarget> status;   // while a status task runs
        StatusBytes lastStatus{};                // the last bytes read, kept over a restart
        std::optional<TavStatusTarget> scanRequest; // while a scan task runs
        std::optional<TavSpoolerFilter> spooler;     // while a spooler task runs
        std::vector<BYTE> data = std::vector<BYTE>(8, 0);
        std::uint32_t intervalMs = 0;
        std::uint64_t due = 0;

        bool timed() const { return host || merge || status || scanRequest; }
    };

    // A message-tray task: never stored, listed, started or counted.
    struct ClickTask {
        std::uint32_t owner = 0;
        LONG iconId = 0;
        std::vector<BYTE> monitor;
    };

    // The task the caller may use: its own, or for a read (`read`) also the machine's.
    HRESULT find(std::uint32_t caller, ULONG taskId, Entry*& entry, bool read = false);
    static bool machineTask(const TavTask& task);
    HRESULT findClick(std::uint32_t caller, ULONG taskId, const ClickTask*& task) const;
    HRESULT startEntry(Entry& e);
    void stopEntry(Entry& e);
    void monitorEvent(ULONG taskId, ULONG value);
    void deliver(ULONG taskId, ULONG value, TavTaskEvent::Kind kind = TavTaskEvent::Kind::Event);
    void flushMerge(Entry& merge);
    bool store(std::uint32_t owner);

    mutable std::recursive_mutex lock_;
    std::optional<TavTaskStore> store_;
    EventFunction onEvent_;
    PollFunction poll_;
    ULONG nextId_ = 1;
    std::map<ULONG, Entry> tasks_;
    std::map<ULONG, ClickTask> clickTasks_;
};
