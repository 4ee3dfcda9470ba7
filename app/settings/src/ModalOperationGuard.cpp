#include "settings/ModalOperationGuard.h"

#include <atomic>

#include "UIManager.h"

namespace QVR::DevSett {

namespace {

// The re-entry flags of kinds 1 to 5; kind 2 has none.
std::atomic<bool> g_running[6];

// Whether the kind has a re-entry flag of its own.
bool flagged(int kind)
{
    return kind >= 1 && kind <= 5 && kind != 2;
}

} // namespace

// Sets the modal flag and the kind's re-entry flag.
ModalOperationGuard::ModalOperationGuard(int kind) : kind_(kind)
{
    UIManager::Instance()->SetModalDlgShown(1);
    if (flagged(kind_))
        g_running[kind_] = true;
}

// Clears both flags.
ModalOperationGuard::~ModalOperationGuard()
{
    UIManager::Instance()->SetModalDlgShown(0);
    if (flagged(kind_))
        g_running[kind_] = false;
}

// Whether an operation of the kind runs.
bool ModalOperationGuard::IsRunning(int kind)
{
    return flagged(kind) && g_running[kind].load();
}

} // namespace QVR::DevSett
