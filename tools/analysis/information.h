// What is worth knowing about the records but keeps the verdict clean: values
// too wide for their destination whatever the description says, and bytes
// that vary but that no field reads, with what they look like.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/findings.h"
#include "analysis/layout_analysis.h"
#include "fields/field_finder.h"

struct Information {
  enum class Kind : std::uint8_t {
    TOO_WIDE,  // `values` of `records` values of `slot` too wide for its destination
    UNREAD,    // the varying bytes `bytes`, which no field reads
  };
  Kind kind;
  int slot = 0;
  std::uint64_t values = 0;
  std::uint64_t records = 0;
  ByteRange bytes{};
  // UNREAD: the fields they hold, as the bytes alone tell them.
  std::vector<FoundField> looks_like;
};

// `findings` are the analysis's own: bytes they are about are told there.
std::vector<Information> information_of(const LayoutAnalysis& analysis,
                                        const std::vector<Finding>& findings);
