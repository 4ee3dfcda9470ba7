// The hand-over to the maker's live-update program at the end of a job: which printers were the
// default and the last used (and the model), in the per-user registry store, and the program's start
// (in recovery mode when the device says so).
#pragma once

#include <string>

class CLiveUpdate {
public:
    // The registry place of the values, the same in every build.
    static constexpr const wchar_t* kKey = L"Software\\Veltor\\VeltorPrinterLiveUpdate\\FW";

    CLiveUpdate() = default;
    virtual ~CLiveUpdate() = default;

    // 1 when the device identification holds "RECOVERY" (case kept), else 0; kept for the start.
    int IsRecoveryMode(const std::wstring& deviceId);
    // "DefaultPrinter", "LastPrinter" and the last printer's "ModelName".
    void SetLiveUpdateRegValue(const std::wstring& modelName, const std::wstring& portName);
    // The port of the scheduler's default queue; empty when there is none.
    std::wstring GetDefaultPrinterPortName();
    // Starts "Tolvex.exe" of the live-update folder, not waited for.
    void ExecLiveUpdate();
    // The command line of the last start.
    const std::wstring& CommandLine() const { return m_szCommandLine; }
    int GetRecoveryFlag() const { return m_bRecovery; }

private:
    std::wstring m_szCommandLine;
    int m_bRecovery = 0;
};

// No 32-bit process runs on a 64-bit system here: 0.
int IsRunningUnderWow64();
