// The texts, flags and lists the PictorBroker image processor shares with its pipe threads.
#pragma once

#include "plat/types.h"

#include <optional>
#include <string>
#include <vector>

struct EngineChannel {
    std::wstring strInput;      // text to be written to the engine (script, "exit\n", "cancel\n")
    bool bInputPending = false; // strInput waits to be written
    std::wstring strOutput;     // everything read from the engine's output since the last reset
    std::size_t nSearchPos = 0; // where completion strings are searched and unprocessed lines begin
    bool bEventsActive = false; // the run was started with StartProcessing
    std::wstring strError;      // everything read from the engine's error stream since the last reset
    bool bErrorReceived = false;
    std::vector<std::wstring> MessagePrefixes;
    std::vector<std::wstring> ProgressPrefixes;
    std::vector<std::wstring> Completions; // still awaited; the first is the one IsCompleted looks for
    std::optional<HRESULT> failed;         // the first failure a report of this run gave
    std::optional<HRESULT> last;           // the status of the last report, once the list ran empty
    unsigned long outputEpoch = 0;         // counts the times strOutput was emptied

    // Empties the input, the output and the error text and clears their flags.
    void clearRun()
    {
        strInput.clear();
        bInputPending = false;
        nSearchPos = 0;
        strOutput.clear();
        ++outputEpoch;
        strError.clear();
        bErrorReceived = bEventsActive = false;
    }
};
