// Descriptions one change away from a right one: every field a byte early
// and a byte late, read as each other kind, a byte shorter and with its FLAG
// flipped, and the record framing shifted, each as the lines to add after the
// right description's own.
#pragma once

#include <string>
#include <vector>

#include "describe/source_description.h"

struct Variant {
  std::string name;
  std::vector<std::string> lines;  // added after the right description's own
  // POS, SIZE or FLAG, a neighbouring kind or the record framing, rather
  // than a kind further away
  bool neighbouring;
  // Why the bytes cannot tell this variant, or nullptr.
  const char* cannot_be_told = nullptr;
};

// The variants of the described slots; with `every_kind`, every other kind
// too, not only the neighbours.
std::vector<Variant> variants_of(const LayoutNumbers& n,
                                 const SourceField (&fields)[SOURCE_FIELD_COUNT], bool every_kind);
