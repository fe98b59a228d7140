// See harness.h. The reporter keeps every repetition's CPU and real time per
// iteration, forwards only the aggregates to the console (one median line per
// benchmark instead of ten repetitions), and computes the ratios itself after the
// run.
#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace velqbench {
namespace {

// Benchmark name without the run-time decorations the command line may add.
std::string KeyOf(const benchmark::BenchmarkReporter::Run &run)
{
    // The key is function_name, plus "/" and args when the benchmark has arguments, so BM_Frame
    // with args "0/1" becomes "BM_Frame/0/1", the form a Comparison's name and baseline use; other
    // parts of the run name, such as repetitions or min_time, are left out.
    const benchmark::BenchmarkName &n = run.run_name;
    return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
}

// Takes its vector by value, so sorting leaves the caller's data alone; an odd count gives the
// middle value, an even count the mean of the two middle ones, so {1, 3, 4, 8} gives 3.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Keyed by repetition_index so that a case's repetition can be paired with the same repetition of
// its baseline; a second value for the same name and index overwrites the first.
typedef std::map<std::string, std::map<int64_t, double>> Times;  // name -> repetition -> s/iteration

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Indexed by Clock: seconds[CPU_TIME] and seconds[WALL_TIME] hold the same runs, measured on
    // the two clocks.
    Times seconds[2];  // by Clock
    // Set by any run that reported an error; RunComparisons turns it into exit status 1.
    bool failed = false;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::vector<Run> shown;
        for (const Run &run : runs) {
            // A run with an error is always passed on to the console, so that its message is
            // printed.
            if (run.error_occurred) {
                failed = true;
                shown.push_back(run);
            } else if (run.run_type == Run::RT_Iteration) {
                // The guard keeps a run without iterations from dividing by zero; for example,
                // 0.06 s over 3000 iterations is stored as 2e-5 s.
                if (run.iterations > 0) {
                    seconds[CPU_TIME][KeyOf(run)][run.repetition_index] = run.cpu_accumulated_time / run.iterations;
                    seconds[WALL_TIME][KeyOf(run)][run.repetition_index] = run.real_accumulated_time / run.iterations;
                }
                // With more than one repetition, Google Benchmark also reports aggregates, and
                // only their median line is shown; a single repetition has no aggregates, so it is
                // shown itself.
                if (run.repetitions <= 1) shown.push_back(run);
            } else if (run.aggregate_name == "median") {
                shown.push_back(run);
            }
        }
        if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
    }
};

// The static reporter of the latest RunComparisons, read by MedianSeconds; null before the first
// run.
RatioReporter *last_run = nullptr;

// Each row looks up its case and baseline in the times of its own clock; a row whose case or
// baseline did not run is skipped.
void PrintTable(const RatioReporter &reporter, const char *title, const Comparison *table, int count)
{
    printf("\n%s\n%-58s %-24s %5s %8s %8s   %s\n", title, "case", "baseline", "clock", "speed", "time",
           "speed min - max");
    for (int i = 0; i < count; i++) {
        const Comparison &c = table[i];
        const Times &seconds = reporter.seconds[c.clock];
        auto cs = seconds.find(c.name), bs = seconds.find(c.baseline);
        if (cs == seconds.end() || bs == seconds.end()) continue;
        std::vector<double> case_times, base_times, paired;
        for (auto [rep, t] : cs->second) case_times.push_back(t);
        for (auto [rep, t] : bs->second) base_times.push_back(t);
        for (auto [rep, t] : cs->second) {
            auto b = bs->second.find(rep);
            // Only repetitions present on both sides with a positive case time are paired; a
            // baseline of 2 ms against a case of 4 ms gives 0.5.
            if (b != bs->second.end() && t > 0) paired.push_back(b->second / t);
        }
        // The two medians are taken separately over all of each side's repetitions, so speed need
        // not equal the median of the paired ratios.
        double speed = Median(base_times) / Median(case_times);
        std::sort(paired.begin(), paired.end());
        printf("%-58s %-24s %5s %8.4g %8.4g", c.label ? c.label : c.name, c.baseline,
               c.clock == WALL_TIME ? "wall" : "cpu", speed, 1 / speed);
        // The min - max range is printed only when there are at least two pairs.
        if (paired.size() > 1) printf("   %.4g - %.4g", paired.front(), paired.back());
        printf("\n");
    }
}

}  // namespace

int RunComparisons(int argc, char **argv, const char *title, const Comparison *table, int count)
{
    // Defaults first: flags given on the command line come later and win.
    std::vector<char *> args = {argv[0]};
    // Writable, static char arrays, because args holds char * and the arrays must outlive this
    // call.
    static char repetitions[] = "--benchmark_repetitions=10";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char min_time[] = "--benchmark_min_time=0.05";
    args.insert(args.end(), {repetitions, interleave, min_time});
    args.insert(args.end(), argv + 1, argv + argc);
    int n = (int)args.size();
    // Initialize consumes the flags it recognises and lowers n; anything left over makes
    // ReportUnrecognizedArguments return true.
    benchmark::Initialize(&n, args.data());
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    // Static, so that MedianSeconds can still read it through last_run after this function
    // returns; clearing it first keeps a second call's table from mixing in the times of the
    // first.
    static RatioReporter reporter;
    for (Times &times : reporter.seconds) times.clear();
    last_run = &reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable(reporter, title, table, count);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}

double MedianSeconds(const char *name, Clock clock)
{
    // Returns 0 before any run, for a name that is not a key in KeyOf's form, and for a benchmark
    // with no stored repetitions.
    if (!last_run) return 0;
    auto found = last_run->seconds[clock].find(name);
    if (found == last_run->seconds[clock].end() || found->second.empty()) return 0;
    std::vector<double> times;
    for (auto [rep, t] : found->second) times.push_back(t);
    return Median(times);
}

void MemcpyBaseline(benchmark::State &state, size_t bytes)
{
    // Both buffers are made and filled before the loop, so only the copy is timed; DoNotOptimize
    // and ClobberMemory keep the compiler from dropping the copy.
    std::vector<unsigned char> from(bytes, 0x56), to(bytes);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace velqbench
