// The program's entry steps: one monitor per port, one monitoring window for the user, and the
// main dialog's run.
#pragma once

#include <memory>
#include <string>

class StatusMonitorWindow;
class PrinterStatusBus;

// The monitor of this process while it runs.
struct Monitor {
    std::unique_ptr<StatusMonitorWindow> dialog;
    std::unique_ptr<PrinterStatusBus> bus;
    ~Monitor();
};

// Checks the launch globals, creates the dialog with them and starts it; -1 for invalid values
// (then `monitor` stays empty).
int RunMonitor(const std::wstring& commandLine, Monitor& monitor);
// The whole entry: parse, the port's mutex, the running monitors, then the run and its loop; the
// process's exit code.
int BriselMain(int argc, char** argv);
