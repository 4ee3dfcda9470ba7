// One critical section (re-entrant on its own thread, as the system's are) and its scoped holder.
#pragma once

#include <mutex>

namespace VeltorFramework {

class SCriticalSection {
public:
    void enter() { m_.lock(); }
    void leave() { m_.unlock(); }

private:
    std::recursive_mutex m_;
};

// Holds a critical section for its scope, left on every exit path.
class SCriticalSectionLock {
public:
    explicit SCriticalSectionLock(SCriticalSection& cs) : cs_(cs) { cs_.enter(); }
    ~SCriticalSectionLock() { cs_.leave(); }
    SCriticalSectionLock(const SCriticalSectionLock&) = delete;
    SCriticalSectionLock& operator=(const SCriticalSectionLock&) = delete;

private:
    SCriticalSection& cs_;
};

} // namespace VeltorFramework
