// The marker scan of ZeloPicEngine's stdout thread.
#include "ZeloMarkerScan.h"

#include "frame/CompletionReport.h"

#include <cmath>
#include <cwctype>

namespace {

// The end of the number at the start of text (blanks, a sign, digits); npos when the digits run
// to the end of the text, so more of the number may still come.
std::size_t numberEnd(std::wstring_view text, long& value)
{
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        negative = text[i++] == L'-';
    long n = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        if (n < 100000000)
            n = n * 10 + (text[i] - L'0');
    if (i == text.size())
        return std::wstring_view::npos;
    value = negative ? -n : n;
    return i;
}

} // namespace

// The chain's total: the finished steps' shares and the current step's share of its percentage.
LONG ZeloMarkerScan::totalPercent(LONG percent, LONG steps, LONG pending)
{
    if (steps == 0)
        return percent;
    return static_cast<LONG>(std::trunc(100.0 / steps)) * (steps - pending) +
           static_cast<LONG>(std::trunc(static_cast<double>(percent) / steps));
}

// Goes through the occurrences of the step's completion string from the search position.
void ZeloMarkerScan::run(Host& host, std::wstring_view s, std::wstring front, LONG resId)
{
    while (!host.stopRequested()) {
        LONG p = host.searchPos();
        if (p < 0 || static_cast<std::size_t>(p) > s.size() || front.empty())
            return;
        std::size_t m = s.find(front, static_cast<std::size_t>(p));
        if (m == std::wstring_view::npos)
            return;
        host.setSearchPos(static_cast<LONG>(m));
        std::size_t l = front.size();
        std::wstring_view t = s.substr(m + l);
        if (t.empty())
            return;
        if (t.starts_with(L":%")) {
            long n = 0;
            // A number that may go on in the next read waits for it.
            if (numberEnd(t.substr(2), n) == std::wstring_view::npos)
                return;
            host.setSearchPos(static_cast<LONG>(m + l + 2));
            LONG total = totalPercent(static_cast<LONG>(n), host.stepCount(), host.queueSize());
            if (host.notifying())
                host.fireProgress(static_cast<LONG>(n), total, resId);
            continue;
        }
        if (t.starts_with(L':')) {
            if (scanframe::isOtherWord(t)) {
                host.setSearchPos(static_cast<LONG>(m + l));
                continue;
            }
            LONG done = 0;
            HRESULT hr = host.judge(&done);
            // Not decided yet: this occurrence is looked at again after the next read.
            if (hr == E_PENDING || host.stopRequested())
                return;
            if (done != 1)
                continue;
            host.setSearchPos(static_cast<LONG>(m + l));
            bool empty = false;
            if (!host.advance(front, resId, empty))
                empty = host.queueSize() == 0;
            if (host.notifying() && (hr != S_OK || empty))
                host.fireCompleted(hr);
            // The last step has reported: nothing is awaited any more.
            if (empty)
                return;
            continue;
        }
        if (t.size() > l + 1) {
            host.setSearchPos(static_cast<LONG>(m + l));
            continue;
        }
        return;
    }
}
