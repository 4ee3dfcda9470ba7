// A benchmark program's main with flags of its own put before the command line's, which may say
// otherwise: interleaved repetitions, so a change of the machine's load between two benchmarks
// does not pass for a difference between them.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <initializer_list>
#include <vector>

namespace qvrbench {

// Keeps memory freed between runs in the process, as a device keeps its own: what a simulated
// device took in one run is used again in the next rather than handed back and faulted in afresh.
inline void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

// Runs the benchmarks with `defaults` (static strings) before the given arguments; through the
// reporter when one is given, else through the one the flags choose.
inline int runWithDefaults(int argc, char** argv, std::initializer_list<char*> defaults,
                           benchmark::BenchmarkReporter* reporter = nullptr)
{
    std::vector<char*> args(argv, argv + argc);
    args.insert(args.begin() + 1, defaults);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    if (reporter)
        benchmark::RunSpecifiedBenchmarks(reporter);
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace qvrbench
