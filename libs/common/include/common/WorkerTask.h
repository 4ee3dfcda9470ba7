// A worker task of the fax programs: one task function run on a thread of its own, with a state
// (new, idle, running, cancel requested), a cancel flag the task reads between its steps, a
// progress value and a state callback told of each change.
//
// A run: when the cancel flag is already set as the thread begins, the task is skipped; otherwise
// the state becomes running (the flag cleared) and the task runs. Either way the state then goes
// back to idle, the flag is cleared, the worker no longer counts as running and the callback hears
// of that last change with the task's result, on the worker's thread (it may start the next run).
// The thread is joined before a new one starts and when the worker goes; cancel a long task first.
#pragma once

#include "plat/types.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class CWorkerTask {
public:
    enum State : DWORD { StateNew = 0, StateIdle = 1, StateRunning = 2, StateCancelRequested = 3 };
    // The kinds of callback: a state change (code: old state in the low 16 bits, new state in the
    // high ones) and a progress report.
    enum Kind : int { KindStateChange = 1, KindProgress = 2 };

    using TaskFunction = std::function<HRESULT(CWorkerTask& worker)>;
    using StateCallback = void (*)(void* owner, int kind, DWORD code, HRESULT result);

    // State new, progress 0, no callback, cancel flag clear, no thread.
    CWorkerTask(TaskFunction task, void* owner);
    // Waits for a running thread to end.
    ~CWorkerTask();
    CWorkerTask(const CWorkerTask&) = delete;
    CWorkerTask& operator=(const CWorkerTask&) = delete;

    // Starts a run unless the thread is still running; true when a thread runs afterwards.
    bool Start();
    // State cancel requested and the cancel flag set; the callback (when set and there is an
    // owner) hears of the change.
    void Cancel();
    // Waits for the thread, when there is one; nothing when called on the worker's own thread.
    void Join();

    // Whether the worker's thread has not ended yet.
    bool IsRunning() const { return m_running.load(); }
    bool IsCancelled() const;
    DWORD GetState() const;
    // Stores the value clamped to 0 .. 1.
    void SetProgress(double value);
    double GetProgress() const;
    void SetStateCallback(StateCallback callback);
    void* GetOwner() const { return m_owner; }

private:
    // The thread's body.
    void Run();
    // Tells the callback, when set and there is an owner.
    void Notify(int kind, DWORD code, HRESULT result);

    mutable std::mutex m_lock; // state, cancel flag, progress, callback
    std::mutex m_threadLock;   // starting and joining the thread
    DWORD m_state = StateNew;
    bool m_cancel = false;
    double m_progress = 0;
    StateCallback m_callback = nullptr;
    void* m_owner;
    TaskFunction m_task;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};
