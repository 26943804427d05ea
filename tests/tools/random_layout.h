// Random layouts of our own for the tools' tests, each with the facts a test
// needs about it.
#pragma once

#include <cstdint>
#include <set>
#include <string>

// A layout of our own: every field the mapping reads, each of a kind and
// size that holds what tarnvale-make-users puts in it, at random places
// around the security name with small gaps or none, in an order that keeps
// the fields of one kind of content in slot order: all the texts, the dates,
// all the numbers (or, `apart`, the phones, the comments, the counters and
// the packed reals each by themselves). A few are described as zero, as for
// a board without them; `any_text` lets a phone or a comment line be one.
struct RandomLayout {
  std::string description;
  std::set<int> zero;
  std::set<int> scaled;  // FLAG = 1
};

RandomLayout random_layout(std::uint32_t seed, bool apart, bool any_text);
