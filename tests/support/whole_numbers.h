// Whole numbers that try a decimal formatter: the edges of each digit count,
// the halves that a rounding %Lg would turn, the ends of 32 bits, and many
// drawn at random.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

inline std::vector<std::int32_t> whole_number_probes() {
  std::vector<std::int32_t> values = {
      0,       1,       -1,       9,         10,        -9,        -10,          59,      60,
      -60,     99,      100,      999999,    1000000,   -999999,   -1000000,     1234565, 1234575,
      9999995, 1000005, 99999950, 999999500, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  for (std::int32_t v = 999990; v <= 1000200; ++v)
    values.push_back(v);
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    const auto v = static_cast<std::int32_t>(random());
    values.push_back(v);
    values.push_back(v >> (i % 31));
  }
  return values;
}
