// Feeds arbitrary output, cut into arbitrary reads, through the marker scan over a model queue.
#include "ZeloMarkerScan.h"

#include "frame/CompletionReport.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace {

// The object's state as the scan sees it, without locks or engine.
struct Model final : ZeloMarkerScan::Host {
    std::wstring out;
    LONG pos = 0;
    std::deque<std::wstring> queue{L"A", L"Scan", L"SET"};
    LONG steps = 3;
    int events = 0;

    bool stopRequested() override { return false; }
    LONG searchPos() override { return pos; }
    void setSearchPos(LONG p) override { pos = p; }
    LONG stepCount() override { return steps; }
    LONG queueSize() override { return static_cast<LONG>(queue.size()); }
    bool notifying() override { return true; }
    HRESULT judge(LONG* done) override
    {
        *done = 0;
        if (queue.empty()) {
            *done = 1;
            return S_OK;
        }
        auto status = scanframe::findReport(out, static_cast<std::size_t>(pos), queue.front());
        if (!status)
            return E_PENDING;
        *done = 1;
        return *status;
    }
    bool advance(std::wstring& front, LONG& resId, bool& empty) override
    {
        queue.pop_front();
        empty = queue.empty();
        if (!empty)
            front = queue.front();
        resId = -1;
        return true;
    }
    void fireProgress(LONG, LONG, LONG) override { ++events; }
    void fireCompleted(HRESULT) override { ++events; }
};

} // namespace

// The first byte chooses the size of the reads; the rest is the output as Latin-1 text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t step = data[0] % 16 + 1;
    Model m;
    for (std::size_t at = 1; at < size && !m.queue.empty(); at += step) {
        for (std::size_t i = at; i < size && i < at + step; ++i)
            m.out += static_cast<wchar_t>(data[i]);
        ZeloMarkerScan::run(m, m.out, m.queue.front(), 0);
        if (m.pos < 0 || static_cast<std::size_t>(m.pos) > m.out.size() + 2)
            __builtin_trap();
    }
    return 0;
}
