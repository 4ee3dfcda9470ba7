// A row's work and its peer's in every iteration, one after the other and each first every other
// time, so that both meet the same moment of a shared machine; the row's ratio is the median of the
// pairs' ratios (a pair the machine's load broke into counts as one pair).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace qvrbench {

// What a row's counter holds: our time over the peer's, or our speed over the peer's (its inverse).
enum class Ratio { Time, Speed };

class Turns {
public:
    // Runs both sides, each `bool(double& seconds)`: its wall time unless the side sets `seconds`
    // itself (a time of its own, as a peer timed to the close of its file). False when one failed;
    // `ours` gets our side's seconds.
    template <class Ours, class Peer> bool run(Ours&& oursSide, Peer&& peerSide, double& ours)
    {
        using Clock = std::chrono::steady_clock;
        double spent[2] = {};
        for (const bool mine : {oursFirst_, !oursFirst_}) {
            double seconds = -1;
            const Clock::time_point start = Clock::now();
            const bool ok = mine ? oursSide(seconds) : peerSide(seconds);
            if (seconds < 0)
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (!ok)
                return false;
            spent[mine ? 0 : 1] = seconds;
        }
        oursFirst_ = !oursFirst_;
        if (spent[1] > 0)
            ratios_.push_back(spent[0] / spent[1]);
        ours = spent[0];
        return true;
    }

    // The median of the pairs' ratios as the row's counter, once a pair ran.
    void report(benchmark::State& state, const std::string& counter, Ratio kind = Ratio::Time)
    {
        if (ratios_.empty())
            return;
        std::vector<double> r = ratios_;
        if (kind == Ratio::Speed)
            for (double& x : r)
                x = 1 / x;
        std::sort(r.begin(), r.end());
        const std::size_t n = r.size();
        state.counters[counter] = n % 2 ? r[n / 2] : (r[n / 2 - 1] + r[n / 2]) / 2;
    }

private:
    bool oursFirst_ = true;
    std::vector<double> ratios_;
};

// Every iteration of the row in turns: the time shown is our side's (the row uses manual time), the
// counter the pairs' ratios' median. A side that fails ends the row with `failure`.
template <class Ours, class Peer>
void inTurns(benchmark::State& state, Ours&& ours, Peer&& peer, const std::string& counter,
             const char* failure, Ratio kind = Ratio::Time)
{
    Turns turns;
    for (auto _ : state) {
        double seconds = 0;
        if (!turns.run(ours, peer, seconds)) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(seconds);
    }
    turns.report(state, counter, kind);
}

} // namespace qvrbench
