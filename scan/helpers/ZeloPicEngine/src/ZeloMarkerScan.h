// The stdout thread's scan of a snapshot of the collected output for the current step's markers:
// progress (the step's completion string, ":%" and a number) and status reports. The object's
// state is reached through the host.
#pragma once

#include "plat/types.h"

#include <string>
#include <string_view>

class ZeloMarkerScan {
public:
    struct Host {
        virtual ~Host() = default;
        virtual bool stopRequested() = 0;
        virtual LONG searchPos() = 0;
        virtual void setSearchPos(LONG pos) = 0;
        virtual LONG stepCount() = 0;
        virtual LONG queueSize() = 0;
        virtual bool notifying() = 0;
        // IsCompleted through the object's interface.
        virtual HRESULT judge(LONG* done) = 0;
        // Removes the front step under the lock: false when the lock was busy; else empty tells
        // whether the queue has run empty, and front and resId are the new front's (when any).
        virtual bool advance(std::wstring& front, LONG& resId, bool& empty) = 0;
        virtual void fireProgress(LONG percent, LONG total, LONG resId) = 0;
        virtual void fireCompleted(HRESULT hr) = 0;
    };

    // Scans the snapshot for the markers of step `front` (result id resId).
    static void run(Host& host, std::wstring_view snapshot, std::wstring front, LONG resId);
    // The total percentage of the chain while the current step reports percent, with `steps`
    // queued since the set-up and `pending` still in the queue.
    static LONG totalPercent(LONG percent, LONG steps, LONG pending);
};
