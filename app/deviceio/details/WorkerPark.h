// The end of an object whose workers may still read a device when its window goes: the end (its
// destructor, which stops and joins them) runs on a thread of the park's, so no window waits on
// the device. JoinAll waits for every end, before what the workers use goes away.
#pragma once

#include <functional>

namespace QVR::DetailInfo {

class WorkerPark {
public:
    // Runs `end` on a thread of its own; ends that already ran are joined.
    static void Leave(std::function<void()> end);
    // Waits for every end left so far.
    static void JoinAll();
};

} // namespace QVR::DetailInfo
