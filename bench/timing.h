#pragma once

#include <QList>
#include <QString>

#include <functional>

struct Timings {
    QList<double> ms; // one entry per timed repeat, in run order

    double median() const;
    double min() const;
    double max() const;
    // The time that the fraction q of the repeats took at most (0.99: all but the slowest 1%).
    double quantile(double q) const;
};

// Runs the operation `warmups` times untimed (to fault in the allocator and the page cache, as
// a program that has been running for a while would have), then `repeats` times timed with a
// steady clock. Per-repeat setup that must not be timed goes in `prepare`.
Timings measure(int warmups, int repeats, const std::function<void()>& operation,
                const std::function<void()>& prepare = {});

// Prints one machine-readable line to stdout:
//   result op=<op> <extra> repeats=<n> median_ms=<m> min_ms=<a> max_ms=<b>
// `extra` holds further key=value pairs (no spaces inside values).
void reportTimings(const QString& op, const QString& extra, const Timings& timings);
