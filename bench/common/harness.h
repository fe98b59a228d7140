// Ratio benchmarks: every figure VELQ reports is a ratio to a baseline measured in
// the same run, on the same bytes, never an absolute time.
//
// A benchmark program registers its cases and their baselines as ordinary Google
// Benchmark functions and hands a table of comparisons to RunComparisons, which
// replaces main's usual body. Every benchmark then runs as repeated, randomly
// interleaved measurements (so drift of the machine lands on case and baseline
// alike), and after the run a table gives for each comparison
//
//   speed = median time of the baseline / median time of the case
//           (1.00 = as fast as the baseline, 2.00 = twice as fast)
//   time  = 1 / speed (the case costs this many baselines)
//   min - max = the lowest and highest per-repetition ratio, a repetition's
//           case paired with the same repetition of the baseline
//
// Each comparison says which time it compares, per iteration, for both sides:
// - CPU_TIME: the processor time of the thread that runs the benchmark loop
//   (Google Benchmark's default CPU time; other threads' time is not in it). Right
//   for work done on that thread alone, and steadier than wall time on a machine
//   shared with other work.
// - WALL_TIME: the elapsed real time. Right, and the only fair measure, where
//   either side spreads its work over threads (llvmpipe with its threads, VELQ's
//   draw threads) or waits for another process; it moves with the machine's load.
//
// The defaults (10 repetitions of at least 0.05 s each, random interleaving) can
// be overridden on the command line with Google Benchmark's own flags, and
// --benchmark_filter limits the run as usual; a comparison whose case or
// baseline did not run is left out of the table.
#pragma once

#include <benchmark/benchmark.h>

namespace velqbench {

enum Clock { CPU_TIME, WALL_TIME };

struct Comparison {
    const char *name;      // benchmark measured, as Google Benchmark names it ("DarkAll/1")
    const char *baseline;  // benchmark it is compared with ("Memcpy")
    const char *label;     // what the table calls the row; null: name
    Clock clock = CPU_TIME;
};

// Runs the registered benchmarks and prints the comparison table under `title`.
// Returns main's exit status: 0, or 1 for unknown arguments or a benchmark that
// reported an error.
int RunComparisons(int argc, char **argv, const char *title, const Comparison *table, int count);

// Median seconds per iteration of a benchmark of the last RunComparisons, or 0
// when it did not run: for figures beside the table (a mixer's multiple of real
// time, say).
double MedianSeconds(const char *name, Clock clock = CPU_TIME);

// The common baseline: a memcpy of `bytes` from one buffer into another every
// iteration (the buffers made once, before the timing).
void MemcpyBaseline(benchmark::State &state, size_t bytes);

template <int N> int RunComparisons(int argc, char **argv, const char *title, const Comparison (&table)[N])
{
    return RunComparisons(argc, argv, title, table, N);
}

}  // namespace velqbench
