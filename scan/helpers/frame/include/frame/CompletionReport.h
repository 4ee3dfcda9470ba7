// The completion markers of the image scripts: a step's completion string followed directly by
// ":OK", ":FALSE" or ":FAIL" (tested as prefixes, in that order) reports S_OK, S_FALSE or E_FAIL.
#pragma once

#include "plat/types.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace scanframe {

// The status that the text after a completion string begins with; none when it begins with none.
std::optional<HRESULT> statusOf(std::wstring_view rest);
// Whether the text after a completion string is a colon and another word on a line that has
// already ended: that occurrence is no report and is passed over.
bool isOtherWord(std::wstring_view rest);
// The status of the first report of `completion` in text from index `from`; none while it is
// pending (no occurrence yet, or its status not complete). Occurrences that isOtherWord are passed
// over.
std::optional<HRESULT> findReport(std::wstring_view text, std::size_t from, std::wstring_view completion);
// The status of a chain of steps reported in order, each after the name of the one before, from
// index `from`: that of the first step that does not succeed, else that of the last step; none
// while a step is pending. An empty name ends the chain with S_OK, as does an empty chain.
std::optional<HRESULT> findChainReport(std::wstring_view text, std::size_t from,
                                       const std::deque<std::wstring>& steps);

// PerformProcessing's looks: at once, then every 50 ms (sooner when `wait`, which waits at most
// until the time it is given, returns early: something changed) until the time of the
// (dwTime / 50 + 1)th look; the first look that reports completion gives its result, else
// E_PENDING (at once, with no look, when that count is not positive).
HRESULT pollCompletion(LONG dwTime, const std::function<HRESULT(LONG* done)>& isCompleted,
                       const std::function<void(std::chrono::steady_clock::time_point)>& wait);

} // namespace scanframe
