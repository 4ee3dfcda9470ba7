// A benchmark program's goals, each stated once here and printed after its run: a row's time beside
// its peer's in the same run, as "goal: <row> <ratio>x <peer> (goal ...): met" or "...: behind".
// scripts/bench lists the rows behind their goal in its summary. The figures are the medians of the
// rows' repetitions (each repetition's wall time, or its manual time, per iteration). A row that
// measures its peer beside it in each iteration leaves the ratio in a counter, whose median is taken.
#pragma once

#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvrbench {

struct Goal {
    enum Kind {
        TimeWithin,   // the row's time at most `ratio` times the peer's
        SpeedAtLeast, // the row's speed (the same work per iteration) at least `ratio` times the peer's
    };
    std::string row; // a row's name without its run flags: "BM_Get" or "BM_Encode/20"
    std::string peer; // the peer's row, or only its name when the ratio is the row's counter
    Kind kind;
    double ratio;
    std::string counter = {}; // when set, the row's own ratio to its peer, as the kind reads it
    std::string plus =
        {}; // when set, a second row whose time adds to the peer's ("the copy plus the crypto")
};

namespace detail {

// Passes everything to the display reporter the flags choose and keeps each row's times.
class GoalReporter : public benchmark::BenchmarkReporter {
public:
    GoalReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}
    bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Only the repetitions' median when the flags keep their runs from the report.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred || run.iterations == 0)
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            auto& into = median ? medians_ : figures_;
            into[name].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
            for (const auto& [counter, value] : run.counters)
                into[name + "#" + counter].push_back(value.value);
        }
        display_->ReportRuns(runs);
    }
    void Finalize() override { display_->Finalize(); }

    // The median of a row's repetitions (of its counter after a '#'); 0 when it did not run.
    double median(const std::string& name) const
    {
        const auto of = [&name](const std::map<std::string, std::vector<double>>& figures) {
            auto found = figures.find(name);
            return found == figures.end() ? std::vector<double>() : found->second;
        };
        std::vector<double> t = of(figures_);
        if (t.empty())
            t = of(medians_);
        if (t.empty())
            return 0;
        std::sort(t.begin(), t.end());
        const std::size_t n = t.size();
        return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
    }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> display_;
    std::map<std::string, std::vector<double>> figures_; // by row, each repetition's
    std::map<std::string, std::vector<double>> medians_; // by row, the median aggregate
};

} // namespace detail

// Runs the benchmarks as runWithDefaults does, then prints each goal whose two rows ran.
inline int runWithGoals(int argc, char** argv, std::initializer_list<char*> defaults,
                        const std::vector<Goal>& goals)
{
    detail::GoalReporter reporter;
    if (const int rc = runWithDefaults(argc, argv, defaults, &reporter); rc != 0)
        return rc;
    for (const Goal& g : goals) {
        const bool time = g.kind == Goal::TimeWithin;
        double ratio = 0;
        if (!g.counter.empty()) {
            ratio = reporter.median(g.row + "#" + g.counter);
        } else if (const double row = reporter.median(g.row),
                   peer = reporter.median(g.peer) + (g.plus.empty() ? 0 : reporter.median(g.plus));
                   row > 0 && peer > 0 && (g.plus.empty() || reporter.median(g.plus) > 0)) {
            ratio = time ? row / peer : peer / row;
        }
        if (ratio <= 0)
            continue;
        const bool met = time ? ratio <= g.ratio : ratio >= g.ratio;
        const std::string peer = g.plus.empty() ? g.peer : g.peer + "+" + g.plus;
        std::printf("goal: %s %.2fx %s's %s (goal: %s %.2fx): %s\n", g.row.c_str(), ratio, peer.c_str(),
                    time ? "time" : "speed", time ? "within" : "at least", g.ratio, met ? "met" : "behind");
    }
    std::fflush(stdout);
    return 0;
}

} // namespace qvrbench
