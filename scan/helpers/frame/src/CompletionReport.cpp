// Judging completion reports in the engine's output.
#include "frame/CompletionReport.h"

#include <chrono>

namespace scanframe {

// The status a report's rest begins with.
std::optional<HRESULT> statusOf(std::wstring_view rest)
{
    if (rest.starts_with(L":OK"))
        return S_OK;
    if (rest.starts_with(L":FALSE"))
        return S_FALSE;
    if (rest.starts_with(L":FAIL"))
        return E_FAIL;
    return std::nullopt;
}

// A colon, then a word that is no status, on a line that has ended.
bool isOtherWord(std::wstring_view rest)
{
    if (!rest.starts_with(L':') || statusOf(rest))
        return false;
    return rest.find_first_of(L"\r\n") != std::wstring_view::npos;
}

namespace {

// The first occurrence that reports, passing over those that cannot: its status, and in `end` the
// index after its name.
std::optional<HRESULT> reportAt(std::wstring_view text, std::size_t from, std::wstring_view completion,
                                std::size_t& end)
{
    while (from <= text.size()) {
        std::size_t at = text.find(completion, from);
        if (at == std::wstring_view::npos)
            return std::nullopt;
        end = at + completion.size();
        std::wstring_view rest = text.substr(end);
        if (!isOtherWord(rest))
            return statusOf(rest);
        from = end;
    }
    return std::nullopt;
}

} // namespace

// The first occurrence that reports, passing over those that cannot.
std::optional<HRESULT> findReport(std::wstring_view text, std::size_t from, std::wstring_view completion)
{
    std::size_t end = 0;
    return reportAt(text, from, completion, end);
}

// Each step's report after the one before; the chain ends at a step that does not succeed, at an
// empty name (a queue that reaches it is done) or with the last step.
std::optional<HRESULT> findChainReport(std::wstring_view text, std::size_t from,
                                       const std::deque<std::wstring>& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].empty())
            return S_OK;
        std::size_t end = from;
        std::optional<HRESULT> status = reportAt(text, from, steps[i], end);
        if (!status || *status != S_OK || i + 1 == steps.size())
            return status;
        from = end;
    }
    return S_OK;
}

// Looks until a look reports completion or the last look's time has come.
HRESULT pollCompletion(LONG dwTime, const std::function<HRESULT(LONG* done)>& isCompleted,
                       const std::function<void(std::chrono::steady_clock::time_point)>& wait)
{
    LONG passes = dwTime / 50 + 1;
    if (passes <= 0)
        return E_PENDING;
    auto last = std::chrono::steady_clock::now() + std::chrono::milliseconds(50LL * (passes - 1));
    for (;;) {
        LONG done = 0;
        HRESULT hr = isCompleted(&done);
        if (done == 1)
            return hr;
        auto now = std::chrono::steady_clock::now();
        if (now >= last)
            return E_PENDING;
        wait(std::min(last, now + std::chrono::milliseconds(50)));
    }
}

} // namespace scanframe
