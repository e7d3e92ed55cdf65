// What the benchmarks that compare the runner with a competitor share: a console reporter
// that keeps each benchmark's time per iteration so the ratios can be printed at the end,
// the printing of one ratio, and the hex text of a digest.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Prints as the console reporter does and keeps each benchmark's time per iteration by its
// name; with --benchmark_repetitions the median of the repetitions stands for the benchmark,
// which a busy machine needs. The fastest repetition is kept too: on a virtual machine whose
// host now and then takes time or makes fresh pages slow to fault in, the fastest runs of
// both sides are the figure least disturbed by the host.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum class Clock { kReal, kCpu };

    explicit RatioReporter(Clock clock = Clock::kReal) : clock_(clock) {}

    // Keeps the times of runs, then prints them.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            const double time = clock_ == Clock::kCpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times_[name] = time;
                medians_[name] = true;
            } else if (run.run_type == Run::RT_Iteration) {
                if (!medians_[name]) times_[name] = time;
                const auto fastest = fastest_.find(name);
                if (fastest == fastest_.end() || time < fastest->second) fastest_[name] = time;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // subject's time over competitor's; false when either did not run or the competitor took
    // no time.
    bool Ratio(const std::string& subject, const std::string& competitor, double* ratio) const {
        return RatioOf(times_, subject, competitor, ratio);
    }

    // The same ratio between the fastest repetitions of each.
    bool FastestRatio(const std::string& subject, const std::string& competitor, double* ratio) const {
        return RatioOf(fastest_, subject, competitor, ratio);
    }

private:
    static bool RatioOf(const std::map<std::string, double>& times, const std::string& subject,
                        const std::string& competitor, double* ratio) {
        const auto s = times.find(subject);
        const auto c = times.find(competitor);
        if (s == times.end() || c == times.end() || c->second <= 0) return false;
        *ratio = s->second / c->second;
        return true;
    }

    Clock clock_;
    std::map<std::string, double> times_;
    std::map<std::string, double> fastest_;
    std::map<std::string, bool> medians_;
};

// Prints "subject / competitor = ratio (goal ...)" when both ran; goal is the text after
// "goal" (for example "<= 1.5"). With repetitions, the ratio of the fastest runs follows.
inline void PrintRatio(const RatioReporter& reporter, const char* subject, const char* competitor,
                       const char* goal) {
    double ratio = 0;
    if (!reporter.Ratio(subject, competitor, &ratio)) return;
    double fastest = 0;
    if (reporter.FastestRatio(subject, competitor, &fastest) && fastest != ratio) {
        std::printf("%-28s / %-34s = %.2f (goal %s; fastest runs %.2f)\n", subject, competitor, ratio, goal,
                    fastest);
    } else {
        std::printf("%-28s / %-34s = %.2f (goal %s)\n", subject, competitor, ratio, goal);
    }
}

// The command line with random interleaving of the benchmarks and `repetitions`
// repetitions added unless given, so that a ratio compares medians of runs spread over the
// same stretch of time instead of one run of each taken at different moments (a busy
// machine, a page cache still writing back a file just made). The returned vector owns
// the texts argv points into.
class InterleavedArgs {
public:
    InterleavedArgs(int argc, char** argv, int repetitions) {
        bool interleave = true;
        bool repeat = true;
        for (int i = 0; i < argc; ++i) {
            const std::string arg = argv[i];
            texts_.push_back(arg);
            if (arg.rfind("--benchmark_enable_random_interleaving", 0) == 0) interleave = false;
            if (arg.rfind("--benchmark_repetitions", 0) == 0) repeat = false;
        }
        if (interleave) texts_.push_back("--benchmark_enable_random_interleaving=true");
        if (repeat) texts_.push_back("--benchmark_repetitions=" + std::to_string(repetitions));
        for (std::string& text : texts_) pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
        argc_ = static_cast<int>(texts_.size());
    }
    int* argc() { return &argc_; }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
    int argc_ = 0;
};

// The usual main: every benchmark run interleaved `repetitions` times, timed on clock, then
// printRatios(reporter) prints the ratios the benchmark is about.
template <class PrintRatios>
int RunInterleaved(int argc, char** argv, int repetitions, RatioReporter::Clock clock, PrintRatios printRatios) {
    InterleavedArgs args(argc, argv, repetitions);
    benchmark::Initialize(args.argc(), args.argv());
    RatioReporter reporter(clock);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

// Lower-case hex of a digest, as the runner's digest texts give it.
inline std::string HexText(const unsigned char* digest, unsigned length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(length * 2, '0');
    for (unsigned i = 0; i < length; ++i) {
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return text;
}

}  // namespace bench
