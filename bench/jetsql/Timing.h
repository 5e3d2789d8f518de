// Timing: the median wall and processor seconds of repeated runs of one
// piece of work inside this process, for the side-by-side benchmarks (on a
// loaded machine the processor time is the steadier figure).
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace benchtiming {

inline double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Timing {
    double wall = 0;
    double processor = 0;
    long rows = 0;  // what the last run returned
};

// The medians of `runs` calls of `once`, which returns the rows it read.
inline Timing median(int runs, const std::function<long()>& once) {
    std::vector<double> wall, processor;
    Timing t;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = processorSeconds();
        t.rows = once();
        processor.push_back(processorSeconds() - cpu);
        wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(wall.begin(), wall.end());
    std::sort(processor.begin(), processor.end());
    t.wall = wall[wall.size() / 2];
    t.processor = processor[processor.size() / 2];
    return t;
}

}  // namespace benchtiming
