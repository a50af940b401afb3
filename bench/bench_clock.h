// The benchmarks' clock and statistics: rounds of side-by-side measurements,
// their median and their spread.
#pragma once

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

inline double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The value at fraction p of the sorted values, interpolated.
inline double Quantile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    double at = p * (values.size() - 1);
    size_t below = (size_t)at;
    size_t above = below + 1 < values.size() ? below + 1 : below;
    return values[below] + (values[above] - values[below]) * (at - below);
}

inline double Median(const std::vector<double>& values)
{
    return Quantile(values, 0.5);
}

// Half the interquartile range: how far a typical round lies from the median.
inline double Spread(const std::vector<double>& values)
{
    return (Quantile(values, 0.75) - Quantile(values, 0.25)) / 2;
}

// A ratio measured in rounds is settled when its spread is inside the margin
// between its median and its goal (or there is no goal).
inline bool Settled(const std::vector<double>& ratios, double goal)
{
    if (ratios.empty())
        return false;
    return goal <= 0 || Spread(ratios) < goal - Median(ratios);
}

// "median ± spread" of figures in ms.
inline void PrintFigure(const char* what, const std::vector<double>& values)
{
    printf("  %-78s %9.1f ms  ± %.1f\n", what, Median(values), Spread(values));
}

inline void PrintRatio(const char* what, const std::vector<double>& ratios, double goal)
{
    if (goal > 0)
        printf("  %-78s %9.3f     ± %.3f  (goal <= %.2f)\n", what, Median(ratios), Spread(ratios), goal);
    else
        printf("  %-78s %9.3f     ± %.3f\n", what, Median(ratios), Spread(ratios));
}
