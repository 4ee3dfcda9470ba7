// 100,000 cached GetString calls on the localization object over a status-monitor store of 5,000
// strings, in one run. The peer is a bare std::map of the same normalised keys answering the same
// texts, timed apart and in turns beside the hits (the goal's ratio); and a miss that the store's
// fallback forms answer (the text without its key's full stop) next to a hit.
#include "CQVRLocalize.h"
#include "LocText.h"

#include "common/FileUtil.h"
#include "plat/text.h"

#include "bench_home.h"

#include <benchmark/benchmark.h>

#include "goal.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kStrings = 5000;
constexpr int kLookups = 100000;

// The i-th English text of the store, its key ending in a full stop.
std::wstring english(int i)
{
    return L"Status message number " + std::to_wstring(i) + L" of the panel.";
}

// The store written once (UTF-16LE with its mark) and the texts asked, in a scattered order.
const std::vector<std::wstring>& texts()
{
    static const std::vector<std::wstring> asked = [] {
        qvrbench::useTemporaryHome();
        const fs::path folder = fs::path(plat::toUtf8(FileUtil::GetAllUsersFolder())) / "Strings" / "SM";
        fs::create_directories(folder);
        std::wstring store;
        for (int i = 0; i < kStrings; ++i)
            store += english(i) + L"=Message d'état numéro " + std::to_wstring(i) + L"\r\n";
        std::ofstream(folder / "panel_FN.trs", std::ios::binary) << "\xFF\xFE" << plat::toUtf16LeBytes(store);
        std::vector<std::wstring> out;
        for (int i = 0; i < kStrings; ++i)
            out.push_back(english((i * 2654435761u) % kStrings));
        return out;
    }();
    return asked;
}

// The localization object, initialised for the status-monitor store with caching.
IQVRLocalize_CALDER* localize()
{
    static ComPtr<IQVRLocalize_CALDER> object = [] {
        texts();
        ComPtr<IQVRLocalize_CALDER> created;
        plat::com::createAggregatable<CQVRLocalize>(nullptr, IID_IQVRLocalize_CALDER, created.putVoid());
        created->InitializeWithLocale(SM, 1, BSTR(L"FN"));
        return created;
    }();
    return object.get();
}

double& hitNanos()
{
    static double n = 0;
    return n;
}

// Nanoseconds per lookup of a timed loop of kLookups.
template <class Body> double perLookup(benchmark::State& state, Body body)
{
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (int i = 0; i < kLookups; ++i)
            body(i);
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() /
           static_cast<double>(kLookups * std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The peer's map: the normalised keys and their texts.
struct Peer {
    std::map<std::wstring, std::wstring> map;
    std::vector<std::wstring> keys; // the texts asked, normalised beforehand
    Peer()
    {
        for (int i = 0; i < kStrings; ++i)
            map[LocText::NormaliseKey(english(i))] = L"Message d'état numéro " + std::to_wstring(i);
        for (const std::wstring& text : texts())
            keys.push_back(LocText::NormaliseKey(text));
    }
    void lookup(int i) const
    {
        std::wstring out = map.find(keys[i % kStrings])->second;
        benchmark::DoNotOptimize(out);
    }
};

// The peer: a std::map of the normalised keys, asked with keys normalised beforehand.
void BM_BareMapOfNormalisedKeys(benchmark::State& state)
{
    const Peer peer;
    perLookup(state, [&](int i) { peer.lookup(i); });
}
BENCHMARK(BM_BareMapOfNormalisedKeys)->Iterations(1)->Unit(benchmark::kMillisecond);

// Cached GetString hits (the store read into the cache by a first call before the loop, as the
// peer's map is made before its own), in rounds of 1,000 beside as many lookups of the peer's map,
// the two in turns and each first every other round, so that both meet the same moments of a
// shared machine: ratio_to_map is our time over the map's. The time shown is both.
void BM_CachedGetString(benchmark::State& state)
{
    IQVRLocalize_CALDER* l = localize();
    const Peer peer;
    std::vector<BSTR> asked(texts().begin(), texts().end());
    BSTR first;
    if (l->GetString(asked[0], &first) != S_OK) {
        state.SkipWithError("a text was not translated");
        return;
    }
    constexpr int kRound = 1000;
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    bool oursFirst = true;
    for (auto _ : state) {
        for (int round = 0; round < kLookups; round += kRound) {
            for (const bool mine : {oursFirst, !oursFirst}) {
                const Clock::time_point start = Clock::now();
                for (int i = round; i < round + kRound; ++i) {
                    if (mine) {
                        BSTR out;
                        if (l->GetString(asked[i % kStrings], &out) != S_OK)
                            state.SkipWithError("a text was not translated");
                        benchmark::DoNotOptimize(out);
                    } else {
                        peer.lookup(i);
                    }
                }
                (mine ? ours : theirs) += Clock::now() - start;
            }
            oursFirst = !oursFirst;
        }
    }
    const double lookups =
        static_cast<double>(kLookups * std::max<benchmark::IterationCount>(state.iterations(), 1));
    hitNanos() = std::chrono::duration<double, std::nano>(ours).count() / lookups;
    if (theirs.count() > 0)
        state.counters["ratio_to_map"] = std::chrono::duration<double>(ours) / theirs;
}
BENCHMARK(BM_CachedGetString)->Iterations(1)->Unit(benchmark::kMillisecond);

// Misses answered by the fallback forms: the texts without their full stop.
void BM_StatusMonitorFallbackMiss(benchmark::State& state)
{
    IQVRLocalize_CALDER* l = localize();
    std::vector<BSTR> asked;
    for (const std::wstring& text : texts())
        asked.emplace_back(text.substr(0, text.size() - 1));
    const double ours = perLookup(state, [&](int i) {
        BSTR out;
        if (l->GetString(asked[i % kStrings], &out) != S_OK)
            state.SkipWithError("a fallback did not answer");
        benchmark::DoNotOptimize(out);
    });
    if (hitNanos() > 0)
        state.counters["ratio_to_hit"] = ours / hitNanos();
}
BENCHMARK(BM_StatusMonitorFallbackMiss)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// A hit against the map, a fallback miss against a hit (each its loop's own ratio).
int main(int argc, char** argv)
{
    using qvrbench::Goal;
    return qvrbench::runWithGoals(
        argc, argv, {},
        {{"BM_CachedGetString", "BM_BareMapOfNormalisedKeys", Goal::TimeWithin, 2, "ratio_to_map"},
         {"BM_StatusMonitorFallbackMiss", "BM_CachedGetString", Goal::TimeWithin, 20, "ratio_to_hit"}});
}
