#pragma once
// Timing for every benchmark: medians in microseconds, and tessera against
// its peer in interleaved batches of one run, so that both see the same load
// on a shared machine. One line per case:
//   NAME tessera=MEDIAN_US peer=MEDIAN_US ratio=R [extra fields]
// with R = the peer's median over ours (above 1: tessera is faster).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace Bench {

using Clock = std::chrono::steady_clock;

// The middle value; for an even count the mean of the two middle ones. 0 when empty.
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Microseconds that one call of job takes.
template <typename Job>
double TimeMicroseconds(Job&& job) {
    const auto start = Clock::now();
    job();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct TPairMedians {
    double Tessera;
    double Peer;
    double Ratio() const { return Peer / Tessera; }
};

// Medians per call of both jobs over samples interleaved batches. A batch
// repeats its job for about batchMicroseconds (one call at least), so that
// short calls are not lost in the clock's resolution.
template <typename Ours, typename Theirs>
TPairMedians CompareInterleaved(Ours&& ours, Theirs&& theirs, int samples, double batchMicroseconds = 200) {
    // Warm-up, and a first estimate of the cost of a call of each.
    for (int i = 0; i < 3; ++i) {
        ours();
        theirs();
    }
    auto callsPerBatch = [&](auto& job) {
        const double once = Median({TimeMicroseconds(job), TimeMicroseconds(job), TimeMicroseconds(job)});
        return std::max(1, static_cast<int>(batchMicroseconds / std::max(once, 0.01)));
    };
    const int n = callsPerBatch(ours), m = callsPerBatch(theirs);
    std::vector<double> a, b;
    a.reserve(static_cast<size_t>(samples));
    b.reserve(static_cast<size_t>(samples));
    for (int s = 0; s < samples; ++s) {
        a.push_back(TimeMicroseconds([&] {
                        for (int i = 0; i < n; ++i) ours();
                    }) /
                    n);
        b.push_back(TimeMicroseconds([&] {
                        for (int i = 0; i < m; ++i) theirs();
                    }) /
                    m);
    }
    return {Median(a), Median(b)};
}

// NAME tessera=T peer=P ratio=R, then extra (" key=value ..." or empty).
inline void PrintCase(const std::string& name, const TPairMedians& medians, const std::string& extra = "") {
    std::printf("%s tessera=%.2f peer=%.2f ratio=%.2f%s\n", name.c_str(), medians.Tessera, medians.Peer,
                medians.Ratio(), extra.c_str());
    std::fflush(stdout);
}

} // namespace Bench
