// Made-up users laid out by any description, for examples, tests and
// benchmarks: the same seed gives the same bytes. Unless clean, some of them
// are records the converter leaves out (NEWUSER, DELETED USER, no name, a
// leading blank) and some have a profile the example's security definitions
// do not list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "describe/source_description.h"

class UserMaker {
 public:
  UserMaker(const Layout& layout, std::uint64_t seed, bool clean);

  // The room a body is made in: RSIZE, or more where a field's value is
  // encoded whole past it.
  std::size_t room() const { return room_; }
  // The body of user `index` into `body` (room() bytes); the first RSIZE of
  // them are the record body.
  void make(std::uint32_t index, std::vector<std::uint8_t>& body);

 private:
  Layout layout_;
  std::uint64_t state_;
  bool clean_;
  std::size_t room_;
};
