// Order statistics of timing samples.
#pragma once

#include <cstddef>
#include <vector>

namespace bench {

// The value at fraction q (0 to 1) of sorted, a non-empty ascending list (nearest rank).
inline double Quantile(const std::vector<double>& sorted, double q) {
    return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5)];
}

}  // namespace bench
