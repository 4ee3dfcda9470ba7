// A pull subscription to the local scheduler's job events (every queue's jobs created, changed,
// completed), used as the job thread's wake-up: the events themselves are not read.
#pragma once

class SpoolerWatch {
public:
    // What a check found.
    enum class Check { None, Changed, Lost };

    SpoolerWatch() = default;
    // Cancels the subscription.
    ~SpoolerWatch();
    SpoolerWatch(const SpoolerWatch&) = delete;
    SpoolerWatch& operator=(const SpoolerWatch&) = delete;

    // Subscribes (a held subscription is cancelled first); false when the scheduler refuses.
    bool Subscribe();
    // Whether a subscription is held.
    bool Subscribed() const { return m_id > 0; }
    // Asks, without waiting, for events after the last one seen. Lost (the subscription is dropped)
    // when the scheduler cannot be asked or no longer knows it.
    Check Poll();
    // Cancels the subscription at the scheduler.
    void Cancel();
    // The scheduler's answer to the last failed request.
    int LastError() const { return m_lastError; }

private:
    int m_id = 0;
    int m_nextSequence = 1;
    int m_lastError = 0;
};
