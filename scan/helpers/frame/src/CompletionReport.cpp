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

// The first occurrence that reports, passing over those that cannot.
std::optional<HRESULT> findReport(std::wstring_view text, std::size_t from, std::wstring_view completion)
{
    while (from <= text.size()) {
        std::size_t at = text.find(completion, from);
        if (at == std::wstring_view::npos)
            return std::nullopt;
        std::wstring_view rest = text.substr(at + completion.size());
        if (!isOtherWord(rest))
            return statusOf(rest);
        from = at + completion.size();
    }
    return std::nullopt;
}

// Looks until a look reports completion or the last look's time has come.
HRESULT pollCompletion(LONG dwTime, std::condition_variable_any& changed, std::recursive_mutex& lock,
                       const std::function<HRESULT(LONG* done)>& isCompleted)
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
        std::unique_lock g(lock);
        changed.wait_until(g, std::min(last, now + std::chrono::milliseconds(50)));
    }
}

} // namespace scanframe
