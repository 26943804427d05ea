#include "analysis/value_faults.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Byte by byte, as the converter sees a text: its trailing NULs and blanks
// dropped, then any control byte.
bool control_bytes_one_by_one(const std::uint8_t* p, std::size_t n) {
  while (n > 0 && (p[n - 1] == 0 || p[n - 1] == ' '))
    --n;
  for (std::size_t i = 0; i < n; ++i) {
    if (is_control_byte(p[i])) return true;
  }
  return false;
}

// Eight bytes at a time says what one at a time says, for texts of every
// length, of bytes drawn mostly from the few that matter.
TEST(ValueFaults, ControlBytesEightAtATime) {
  std::mt19937 random(7);
  const std::uint8_t likely[] = {0, ' ', 'A', 0x1F, 0x20, 0x7F, 0x80, 0x9F, 0xFF, 0x60, 0x01};
  std::vector<std::uint8_t> bytes(64 + 16);
  for (int round = 0; round < 200000; ++round) {
    const std::size_t n = random() % 64;
    for (std::uint8_t& b : bytes) {
      b = random() % 4 == 0 ? static_cast<std::uint8_t>(random())
                            : likely[random() % sizeof likely];
    }
    // Mostly a text padded at its end, as a field is.
    if (random() % 2 == 0) {
      for (std::size_t i = random() % (n + 1); i < n; ++i)
        bytes[i] = random() % 2 == 0 ? 0 : ' ';
    }
    ASSERT_EQ(value_faults_detail::holds_control_bytes(bytes.data(), n),
              control_bytes_one_by_one(bytes.data(), n))
        << "round " << round;
  }
}

}  // namespace
