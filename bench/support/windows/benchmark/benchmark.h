#pragma once
// The part of Google Benchmark's interface our benchmarks use, for the
// Windows cross build: Debian ships Google Benchmark only as Linux binaries,
// with no sources to build it with MinGW. Same idea as the real library:
// each benchmark runs with growing iteration counts until a run lasts at
// least half a second (or with the fixed count it asks for), and the last
// run's time per iteration is reported: wall time, or the times the benchmark
// gave SetIterationTime when it asked for manual time. A benchmark with
// arguments runs once per argument, named "name/argument".

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchmark {

// A counter's value, shown as it is or divided by the run's iterations.
struct Counter {
    enum Flags { kDefaults = 0, kAvgIterations = 1 };
    Counter(double v = 0, Flags f = kDefaults) : value(v), flags(f) {}
    double value;
    Flags flags;
};

template <class T> inline void DoNotOptimize(T&& value) {
    asm volatile("" : : "g"(value) : "memory");
}

inline void ClobberMemory() {
    asm volatile("" : : : "memory");
}

class State {
  public:
    using Clock = std::chrono::steady_clock;

    class Iterator {
      public:
        Iterator(State* state, std::uint64_t left) : state_(state), left_(left) {}
        bool operator!=(const Iterator&) {
            if (left_ != 0)
                return true;
            state_->stop_ = Clock::now();
            return false;
        }
        void operator++() { --left_; }
        // A type marked unused, so `for (auto _ : state)` draws no warning.
        struct __attribute__((unused)) Value {};
        Value operator*() const { return {}; }

      private:
        State* state_;
        std::uint64_t left_;
    };

    State(std::uint64_t iterations, std::int64_t argument)
        : iterations_(iterations), argument_(argument) {}

    Iterator begin() {
        started_ = true;
        start_ = Clock::now();
        return Iterator(this, skipped_ ? 0 : iterations_);
    }
    Iterator end() { return Iterator(this, 0); }

    std::uint64_t iterations() const { return iterations_; }
    void SkipWithError(const char* message) {
        skipped_ = true;
        error_ = message;
    }
    void SetItemsProcessed(std::int64_t) {}
    std::int64_t range(int = 0) const { return argument_; }
    void SetIterationTime(double seconds) { manualSeconds_ += seconds; }
    void SetLabel(const std::string& label) { label_ = label; }
    const std::string& label() const { return label_; }
    double manualSeconds() const { return manualSeconds_; }

    std::map<std::string, Counter> counters;

    bool skipped() const { return skipped_; }
    const std::string& error() const { return error_; }
    double seconds() const {
        return started_ ? std::chrono::duration<double>(stop_ - start_).count() : 0.0;
    }

  private:
    std::uint64_t iterations_;
    std::int64_t argument_;
    double manualSeconds_ = 0;
    std::string label_;
    bool started_ = false;
    bool skipped_ = false;
    std::string error_;
    Clock::time_point start_;
    Clock::time_point stop_;
};

namespace internal {

struct Benchmark {
    const char* name = nullptr;
    void (*function)(State&) = nullptr;
    std::uint64_t fixedIterations = 0;
    std::vector<std::int64_t> arguments;
    bool manualTime = false;
    Benchmark* Iterations(std::uint64_t count) {
        fixedIterations = count;
        return this;
    }
    Benchmark* Arg(std::int64_t argument) {
        arguments.push_back(argument);
        return this;
    }
    Benchmark* UseManualTime() {
        manualTime = true;
        return this;
    }
};

inline std::vector<Benchmark*>& registry() {
    static std::vector<Benchmark*> benchmarks;
    return benchmarks;
}

inline Benchmark* registerBenchmark(const char* name, void (*function)(State&)) {
    auto* benchmark = new Benchmark;
    benchmark->name = name;
    benchmark->function = function;
    registry().push_back(benchmark);
    return registry().back();
}

inline void runOne(Benchmark* benchmark, const std::string& name, std::int64_t argument) {
    std::uint64_t iterations = benchmark->fixedIterations ? benchmark->fixedIterations : 1;
    for (;;) {
        State state(iterations, argument);
        benchmark->function(state);
        if (state.skipped()) {
            std::printf("%-32s ERROR: %s\n", name.c_str(), state.error().c_str());
            return;
        }
        const double seconds = benchmark->manualTime ? state.manualSeconds() : state.seconds();
        if (benchmark->fixedIterations || seconds >= 0.5 || iterations >= 1000000000) {
            std::printf("%-32s %12.1f ns %12llu", name.c_str(), seconds * 1e9 / iterations,
                        static_cast<unsigned long long>(iterations));
            for (const auto& [counter, value] : state.counters)
                std::printf(" %s=%g", counter.c_str(),
                            value.flags == Counter::kAvgIterations ? value.value / iterations
                                                                   : value.value);
            if (!state.label().empty())
                std::printf(" %s", state.label().c_str());
            std::printf("\n");
            return;
        }
        // Aim past the minimum time from this run's speed, at most ten times more.
        const double wanted = seconds > 0 ? 0.7 * iterations / seconds : 10.0 * iterations;
        iterations = std::max<std::uint64_t>(
            iterations + 1, std::min<std::uint64_t>(std::uint64_t(wanted), iterations * 10));
    }
}

inline int runAll() {
    std::printf("%-32s %15s %12s\n", "Benchmark", "Time", "Iterations");
    for (Benchmark* benchmark : registry()) {
        if (benchmark->arguments.empty())
            runOne(benchmark, benchmark->name, 0);
        for (std::int64_t argument : benchmark->arguments)
            runOne(benchmark, std::string(benchmark->name) + "/" + std::to_string(argument),
                   argument);
    }
    return 0;
}

} // namespace internal
} // namespace benchmark

#define LUMIPANE_BENCH_CONCAT2(a, b) a##b
#define LUMIPANE_BENCH_CONCAT(a, b) LUMIPANE_BENCH_CONCAT2(a, b)
#define BENCHMARK(function)                                                                        \
    static ::benchmark::internal::Benchmark* LUMIPANE_BENCH_CONCAT(benchmark_, __LINE__) =         \
        ::benchmark::internal::registerBenchmark(#function, function)
#define BENCHMARK_MAIN()                                                                           \
    int main() {                                                                                   \
        return ::benchmark::internal::runAll();                                                    \
    }
