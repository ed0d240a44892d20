// The q-quantile (0..1) of a set of timings by the nearest rank: the frame-time figures the
// game prints and the benchmarks report all read their tails the same way. 0 for no values.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

inline double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = size_t(std::lround(q * double(v.size() - 1)));
  return v[std::min(i, v.size() - 1)];
}
