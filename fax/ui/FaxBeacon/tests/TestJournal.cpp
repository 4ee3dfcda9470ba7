// The journal library of the tray's tests: ShowJournal hands the printer to the test's hook.
#include <cwchar>

class QWidget;

using JournalHook = void (*)(const wchar_t* printer);

namespace {
JournalHook g_hook = nullptr;
}

extern "C" __attribute__((visibility("default"))) void SetJournalHook(JournalHook hook)
{
    g_hook = hook;
}

extern "C" __attribute__((visibility("default"))) void ShowJournal(QWidget* /*parent*/,
                                                                   const wchar_t* printer)
{
    if (g_hook)
        g_hook(printer);
}
