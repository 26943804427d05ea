// The layout analysis given a candidate description of its own and records
// one at a time, as a tool that proposes a description runs it: nothing of
// the loaded WC40.DES is used.
#include "analysis/layout_analysis.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/findings.h"
#include "records/record_buffer.h"
#include "records/record_mapper.h"

namespace {

constexpr std::uint16_t kBody = 160;

// Records of a name of ten characters at 0, a word at 10 and a password of
// six characters at 20: a candidate that reads the name and the word.
Layout candidate(std::uint16_t name_size, std::uint16_t word_pos) {
  Layout l;
  l.numbers.RSIZE = kBody;
  l.fields[0] = {0, name_size, FIELD_BLANK_PADDED, 0};
  l.fields[2] = {20, 6, FIELD_BLANK_PADDED, 0};
  l.fields[19] = {word_pos, 0, FIELD_WORD, 0};
  for (int slot : {1, 3, 4, 5, 6, 17, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30})
    l.fields[slot].TYPE = FIELD_ZERO_30;
  return l;
}

std::vector<FindingKind> kinds_found(const Layout& layout) {
  LayoutAnalysis analysis(layout);
  SecurityTable security{};
  security.next = 1;
  RecordMapper mapper(layout, security);
  UserRecord mapped{};
  std::vector<std::uint8_t> body(kBody + SOURCE_RECORD_GUARD_SIZE);
  for (int i = 0; i < 30; ++i) {
    std::fill(body.begin(), body.end(), 0);
    char name[11];
    std::snprintf(name, sizeof name, "USER %05d", i);
    std::memcpy(body.data(), name, 10);
    std::snprintf(name, sizeof name, "PW%04d", i);
    std::memcpy(body.data() + 20, name, 6);
    body[10] = static_cast<std::uint8_t>(i * 7);
    body[11] = static_cast<std::uint8_t>(i / 10);
    std::memcpy(body.data() + 145, "MEMBER    ", 10);
    // What the mapping makes of it, by the candidate's own fields.
    EXPECT_EQ(mapper.map(body.data(), mapped), Mapped::USER);
    analysis.add(body.data(), mapped, Mapped::USER);
  }
  std::vector<FindingKind> kinds;
  for (const Finding& f : findings_of(analysis))
    kinds.push_back(f.kind);
  return kinds;
}

TEST(LayoutAnalysis, TellsACandidateDescriptionByItsRecordsAlone) {
  using K = std::vector<FindingKind>;
  EXPECT_EQ(kinds_found(candidate(10, 10)), K{});
  EXPECT_EQ(kinds_found(candidate(9, 10)), (K{FindingKind::UNREAD_BESIDE}));
  EXPECT_EQ(kinds_found(candidate(10, 9)), (K{FindingKind::OVERLAP, FindingKind::UNREAD_BESIDE}));
  EXPECT_EQ(kinds_found(candidate(10, 11)), (K{FindingKind::UNREAD_BESIDE}));
}

}  // namespace
