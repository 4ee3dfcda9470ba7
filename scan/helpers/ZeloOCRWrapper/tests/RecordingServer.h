// An OCR server for the Zelo wrapper's tests, registered in process under the server's class id: it
// keeps every command it is sent (with the zone file a "[layout]" names), answers by a script, and
// writes the zones it is given for "[savewdw]".
#pragma once

#include "OcrServerLib.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zelotest {

struct ServerScript {
    std::mutex lock;
    std::vector<std::wstring> commands;
    std::vector<std::string> layouts; // the text of each zone file "[layout]" named
    // The answer to a command: the call's HRESULT and whether it was done.
    std::function<std::pair<HRESULT, bool>(const std::wstring& command)> answer;
    // Called with each command before it is answered, on the caller's thread.
    std::function<void(const std::wstring& command)> onCommand;
    // What "[savewdw]" writes.
    std::string zoneText;

    std::vector<std::wstring> taken();
    void reset();
};

ServerScript& serverScript();

// Registers the recording server under the server's class id while it lives.
class RecordingServerRegistration {
public:
    RecordingServerRegistration();
    ~RecordingServerRegistration();
};

} // namespace zelotest
