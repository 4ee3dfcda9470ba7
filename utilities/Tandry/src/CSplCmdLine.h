// The spooler companion's command line: the class library's standard switches (started by the bus,
// registration) and the companion's own mode with its argument, the last token deciding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The standard switches: "/" or "-" and the name, in any case.
struct CCommandLineInfo {
    enum class Shell { None, RegServer, UnregServer, RegServerPerUser, UnregServerPerUser };
    bool m_bRunEmbedded = false;   // "Embedding"
    bool m_bRunAutomated = false;  // "Automation"
    Shell m_nShellCommand = Shell::None;

    void Parse(const std::vector<std::wstring>& args);
};

class CSplCmdLine {
public:
    enum Mode : std::int32_t {
        kRegister = 0,
        kServe = 1,
        kUnregister = 2,
        kSelfCheck = 3,
        kFaxTaskDelete = 4,
        kScanTaskDelete = 5,
        kFaxInstanceId = 6,
        kScanInstanceId = 7,
        kScanTaskToStatus = 8,
        kStatusTaskToScan = 9,
        kFaxTaskToStatus = 10,
        kStatusTaskToFax = 11,
    };

    // Each token in turn, a flag without its leading "/" or "-".
    void Parse(const std::vector<std::wstring>& args);
    // One token: the first rule that matches sets the mode and the argument (flags and last token
    // are not read).
    void ParseParam(const std::wstring& param, bool flag, bool last);
    // "id:text" split at the first ":", the id read as _wtoi reads it; without a ":" both are the
    // whole argument.
    static void SplitTaskArgument(const std::wstring& argument, std::int32_t& taskId, std::wstring& text);

    std::int32_t m_nMode = kServe;
    std::wstring m_strArg = L"server";
};
