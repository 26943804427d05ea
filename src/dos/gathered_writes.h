// The writes to a file that no other program can see, gathered so that the
// host makes them in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace dos {

struct GatheredWrites {
  // 1 MiB: the run's 2048-byte writes of a large destination become a few
  // hundred host writes instead of hundreds of thousands. With the leased
  // source's read-ahead, 1,000,000 records went from 6.1 times the floor of
  // bench/run to 1.4 (example layout; 5.7 to 1.7 on layout2).
  static constexpr std::size_t CAPACITY = std::size_t{1} << 20;

  // Bytes of one stretch of the file, in the order the writes came.
  struct Piece {
    std::unique_ptr<unsigned char[]> data;  // CAPACITY bytes, or null until needed
    std::int64_t start = 0;                 // where data[0] belongs in the file
    std::size_t length = 0;                 // bytes held
    std::size_t written = 0;                // of those, the ones the file holds already
    std::int32_t error = 0;                 // why the writing out stopped short, or 0

    std::int64_t end() const { return start + static_cast<std::int64_t>(length); }
  };

  Piece filling;             // the writes gathered now
  Piece outgoing;            // a full piece the host writes out while more are gathered
  bool out_of_hand = false;  // the host's writer has `outgoing`: wait before touching it
};

}  // namespace dos
