// The state the Zelo image processor shares with its engine and pipe threads.
#pragma once

#include "plat/types.h"

#include <deque>
#include <optional>
#include <string>

struct EnginePipeBuffer {
    std::wstring sz_in;                    // script text waiting to be written to the engine
    bool b_in = false;                     // sz_in waits to be written
    std::wstring sz_out;                   // output collected since the last reset
    LONG dw_search_pos = 0;                // where the current completion string is searched from
    bool b_notify = false;                 // events are fired (a run started by StartProcessing)
    bool b_out = false;                    // output has arrived since the last reset
    std::wstring sz_err;                   // error text collected since the last reset
    bool b_err = false;                    // error text has arrived since the last reset
    std::deque<std::wstring> v_completion; // completion strings of the pending steps; the front is current
    std::deque<LONG> v_res_id;             // result id of each pending step
    LONG dw_step_count = 0;                // steps queued since the set-up
    std::optional<HRESULT> failed;         // the first failure a step of this run reported
    std::optional<HRESULT> last;           // the status of the run's last step, once it has reported
    bool completedFired = false;           // EvCompleted has gone out for this started run
    unsigned long outputEpoch = 0;         // counts the times sz_out was emptied: a scan of older text stops
};
