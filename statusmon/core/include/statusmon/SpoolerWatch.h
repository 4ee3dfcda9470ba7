// A pull subscription to the local scheduler's job events (every queue's jobs created, changed,
// completed), used as the job thread's wake-up: the events themselves are not read.
#pragma once

#include "cupswatch/CupsEventWatch.h"

class SpoolerWatch {
public:
    // What a check found.
    using Check = CupsEventWatch::Check;

    SpoolerWatch() = default;
    SpoolerWatch(const SpoolerWatch&) = delete;
    SpoolerWatch& operator=(const SpoolerWatch&) = delete;

    // Subscribes (a held subscription is cancelled first); false when the scheduler refuses.
    bool Subscribe() { return m_watch.Subscribe(); }
    // Whether a subscription is held.
    bool Subscribed() const { return m_watch.Subscribed(); }
    // Asks, without waiting, for events after the last one seen. Lost (the subscription is dropped)
    // when the scheduler cannot be asked or no longer knows it.
    Check Poll() { return m_watch.Poll(); }
    // Cancels the subscription at the scheduler.
    void Cancel() { m_watch.Cancel(); }
    // The scheduler's answer to the last failed request.
    int LastError() const { return m_watch.LastError(); }

private:
    CupsEventWatch m_watch{CupsEventWatch::JobEvents()};
};
