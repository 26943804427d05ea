// tarnvale-describe on boards like real ones (tests/tools/real_board.h), run
// as a sysop runs it: every named field right or on a line marked GUESS,
// the fields no slot carries described as TYPE 0 stretches that the check
// takes as known, every line within 80 columns, and the same file cut
// part-way into its last record said so, losing no user.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "records/record_mapper.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/real_board.h"
#include "tools/real_board_trial.h"

namespace {

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names)
    out += n + " ";
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// Boards of the generator, with a record header, a footer, both or
// neither, texts of both forms with stale characters behind them, more
// dates than date slots and extras of every kind; a protocol's letter right
// before a password or a name; a comment, a postal code and a street with
// no blank between them where all are filled. Small boards weigh their
// framing over few records: 320010's deleted users turn the header's
// status byte down and up again; 320015's and 320019's bytes repeat a
// little better two and three records apart than one; 330002's protocol
// letter follows a password that fills its width for some users; over
// 370018's sixty a protocol letter comes right before the name; 20022's
// password fills its width for a quarter of its 110 users, an optional
// computer's name right behind it; 7 of 388005's 70 hold a date no slot
// carries, where its expiry would be, which the bytes cannot tell from an
// expiry few hold: the one named field that may be wrong, marked; a zero
// byte and a counter's low byte read as dates of 1980 over 385021's 60;
// 320003's expiry reads as dates in both byte orders.
TEST(RealBoardProposals, EveryNamedFieldIsRightOrMarked) {
  struct Case {
    std::uint32_t seed;
    std::uint32_t records;
    const char* open = "";  // named fields the bytes leave open
  };
  for (const Case c : {Case{5000, 1500}, Case{5002, 1500}, Case{5006, 1500}, Case{63007, 1500},
                       Case{63029, 1500}, Case{47007, 1500}, Case{320010, 60}, Case{320015, 60},
                       Case{320019, 60}, Case{330002, 120}, Case{370018, 60}, Case{20022, 110},
                       Case{388005, 70, "FIELD[27] "}, Case{385021, 60}, Case{320003, 60}}) {
    SCOPED_TRACE(std::to_string(c.seed) + " of " + std::to_string(c.records));
    const RealBoard board = real_board(c.seed, c.records);
    const BoardTrial t = try_board(board, false);
    EXPECT_EQ(t.describe_status, 2);
    EXPECT_TRUE(t.proposal_usable);
    const std::string wrong = joined(t.named_wrong);
    EXPECT_TRUE(wrong.empty() || wrong == c.open) << wrong;
    EXPECT_EQ(joined(t.wrong_unmarked), "");
    EXPECT_EQ(t.cut_describe_status, 2);
    EXPECT_FALSE(t.cut_loses_users);
    for (const std::string& line : lines_of(t.proposal)) {
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_EQ(line.find("vary from record to record"), std::string::npos) << line;
    }
    // Each slot the mapping skips is empty or a stretch of TYPE 0.
    for (const int slot : SPARE_SLOTS) {
      const std::string key = "FIELD[" + std::to_string(slot) + "].TYPE = ";
      const std::size_t at = t.proposal.find(key);
      if (at != std::string::npos) {
        EXPECT_EQ(t.proposal.substr(at + key.size(), 2), "0 ") << slot;
      }
    }

    TempDir dir;
    dir.write("USERS.DAT", board.source);
    dir.write("WCSEC.DES", board.security);
    dir.write("WC40.DES", t.proposal);
    const ProgramRun check = run_program(dir.path(), {"USERS.DAT"}, {}, TARNVALE_CHECK);
    EXPECT_EQ(check.status, 0) << check.output;
  }
}

// COLUMNS gives the width, within what a description line holds.
TEST(RealBoardProposals, LinesFitTheWidthColumnsGives) {
  const RealBoard board = real_board(5001, 300);
  TempDir dir;
  dir.write("USERS.DAT", board.source);
  dir.write("WCSEC.DES", board.security);
  for (const std::size_t width : {40u, 80u, 132u}) {
    SCOPED_TRACE(width);
    const ProgramRun run = run_program(dir.path(), {"USERS.DAT"},
                                       {"COLUMNS=" + std::to_string(width)}, TARNVALE_DESCRIBE);
    ASSERT_EQ(run.status, 2) << run.errors;
    std::size_t widest = 0;
    for (const std::string& line : lines_of(run.output + run.errors)) {
      EXPECT_LE(line.size(), width) << line;
      widest = std::max(widest, line.size());
    }
    EXPECT_GT(widest, width - 10);
  }
}

}  // namespace
