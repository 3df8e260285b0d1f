#pragma once
// The part of Google Benchmark's interface our benchmarks use, for the
// Windows cross build: Debian ships Google Benchmark only as Linux binaries,
// with no sources to build it with MinGW. Same idea as the real library:
// each benchmark runs with growing iteration counts until a run lasts at
// least half a second (or with the fixed count it asks for), and the last
// run's wall time per iteration is reported.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchmark {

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

    explicit State(std::uint64_t iterations) : iterations_(iterations) {}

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

    std::map<std::string, double> counters;

    bool skipped() const { return skipped_; }
    const std::string& error() const { return error_; }
    double seconds() const {
        return started_ ? std::chrono::duration<double>(stop_ - start_).count() : 0.0;
    }

  private:
    std::uint64_t iterations_;
    bool started_ = false;
    bool skipped_ = false;
    std::string error_;
    Clock::time_point start_;
    Clock::time_point stop_;
};

namespace internal {

struct Benchmark {
    const char* name;
    void (*function)(State&);
    std::uint64_t fixedIterations = 0;
    Benchmark* Iterations(std::uint64_t count) {
        fixedIterations = count;
        return this;
    }
};

inline std::vector<Benchmark*>& registry() {
    static std::vector<Benchmark*> benchmarks;
    return benchmarks;
}

inline Benchmark* registerBenchmark(const char* name, void (*function)(State&)) {
    registry().push_back(new Benchmark{name, function});
    return registry().back();
}

inline int runAll() {
    std::printf("%-32s %15s %12s\n", "Benchmark", "Time", "Iterations");
    for (Benchmark* benchmark : registry()) {
        std::uint64_t iterations = benchmark->fixedIterations ? benchmark->fixedIterations : 1;
        for (;;) {
            State state(iterations);
            benchmark->function(state);
            if (state.skipped()) {
                std::printf("%-32s ERROR: %s\n", benchmark->name, state.error().c_str());
                break;
            }
            const double seconds = state.seconds();
            if (benchmark->fixedIterations || seconds >= 0.5 || iterations >= 1000000000) {
                std::printf("%-32s %12.1f ns %12llu", benchmark->name, seconds * 1e9 / iterations,
                            static_cast<unsigned long long>(iterations));
                for (const auto& [name, value] : state.counters)
                    std::printf(" %s=%g", name.c_str(), value);
                std::printf("\n");
                break;
            }
            // Aim past the minimum time from this run's speed, at most ten times more.
            const double wanted = seconds > 0 ? 0.7 * iterations / seconds : 10.0 * iterations;
            iterations = std::max<std::uint64_t>(
                iterations + 1, std::min<std::uint64_t>(std::uint64_t(wanted), iterations * 10));
        }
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
