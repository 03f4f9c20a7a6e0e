/*
 * Times an operation and reduces the samples to the figures of one result line. measure() fills
 * the list in run order; the median and quantile sort a copy, so that order survives. An empty
 * list gives 0 for each figure.
 */
#include "timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

double Timings::median() const {
    if (ms.isEmpty())
        return 0;
    QList<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype mid = sorted.size() / 2;
    // An even count averages the two middle values: 1, 2, 4, 9 gives 3.
    return sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

double Timings::min() const {
    return ms.isEmpty() ? 0 : *std::min_element(ms.begin(), ms.end());
}

double Timings::max() const {
    return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

double Timings::quantile(double q) const {
    if (ms.isEmpty())
        return 0;
    QList<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    // Adding 0.5 rounds to the nearest index: 100 samples and q = 0.99 give 98.51, so index 98,
    // the second slowest. The clamp keeps a q outside 0 to 1 within the list.
    const auto at = qsizetype(q * double(sorted.size() - 1) + 0.5);
    return sorted[std::clamp<qsizetype>(at, 0, sorted.size() - 1)];
}

Timings measure(int warmups, int repeats, const std::function<void()>& operation,
                const std::function<void()>& prepare) {
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < warmups; ++i) {
        if (prepare)
            prepare();
        operation();
    }
    Timings timings;
    timings.ms.reserve(repeats);
    for (int i = 0; i < repeats; ++i) {
        // Runs before the clock is read, so its cost stays out of the sample; an empty function is
        // skipped.
        if (prepare)
            prepare();
        const Clock::time_point start = Clock::now();
        operation();
        const Clock::time_point end = Clock::now();
        timings.ms.append(std::chrono::duration<double, std::milli>(end - start).count());
    }
    return timings;
}

void reportTimings(const QString& op, const QString& extra, const Timings& timings) {
    std::printf("result op=%s %s repeats=%d median_ms=%.3f min_ms=%.3f max_ms=%.3f\n",
                qPrintable(op), qPrintable(extra), int(timings.ms.size()), timings.median(),
                timings.min(), timings.max());
    // Output to a pipe is buffered, so the flush hands the line to its reader at once.
    std::fflush(stdout);
}
