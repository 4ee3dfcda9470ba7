// A scope that marks a modal dialog or long device operation of the emulation page: the UI
// manager's modal flag, and for kinds 1, 3, 4 and 5 a process-wide re-entry flag.
#pragma once

namespace QVR::DevSett {

class ModalOperationGuard {
public:
    explicit ModalOperationGuard(int kind);
    ~ModalOperationGuard();
    ModalOperationGuard(const ModalOperationGuard&) = delete;
    ModalOperationGuard& operator=(const ModalOperationGuard&) = delete;

    // Whether an operation of the kind is running (always false for kind 2).
    static bool IsRunning(int kind);

private:
    int kind_;
};

} // namespace QVR::DevSett
