// The tools over boards like real ones (real_board.h): records that hold
// far more than the conversion carries, stale characters behind texts,
// users who never filled a field. A few boards in every run; more with
// TARNVALE_REAL_BOARDS=N (bench/real_boards.cpp tries others, from seeds
// these leave alone).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "tools/real_board.h"
#include "tools/real_board_trial.h"

namespace {

struct Board {
  std::uint32_t seed;
  std::uint32_t records = 1500;
};

void PrintTo(const Board& b, std::ostream* out) {
  *out << "seed " << b.seed << ", " << b.records << " records";
}

std::vector<Board> boards() {
  const char* asked = std::getenv("TARNVALE_REAL_BOARDS");
  const int n = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 3;
  std::vector<Board> out;
  for (int i = 1; i <= n; ++i)
    out.push_back({static_cast<std::uint32_t>(i)});
  // A mapped protocol letter with another one-letter code right after it:
  // two codes, not a text read a byte short.
  out.push_back({7014});
  // A protocol letter right before a password drawn from a few words: a
  // code of its own, not the password's first character.
  out.push_back({63001});
  // A day count most users leave zero right after a phone: no more of it.
  out.push_back({31005});
  // Of 120 users, most holding a day count before a length-prefixed alias:
  // the count's top byte is no low byte of a wider number.
  out.push_back({330003, 120});
  return out;
}

class RealBoards : public testing::TestWithParam<Board> {};

// The right description of the mapped fields passes, and with every field
// the board keeps described beside them too; nearly every one-change
// variant whose conversion differs is flagged (a byte of a few values read
// a byte off, where the bytes beside it are the board's own, cannot be
// told); a copy cut short never gets a proposal that loses a user.
TEST_P(RealBoards, TheCheckTellsTheRightDescriptionFromOneChangeAway) {
  const RealBoard board = real_board(GetParam().seed, GetParam().records);
  const BoardTrial t = try_board(board, true);
  EXPECT_EQ(t.check_mapped, 0) << board.name << ": " << t.check_mapped_verdict;
  EXPECT_EQ(t.check_all, 0) << board.name;
  std::string unflagged;
  for (const std::string& v : t.unflagged)
    unflagged += " " + v;
  EXPECT_GE(t.variants_flagged * 100, t.variants_changed * 90) << board.name << ":" << unflagged;
  EXPECT_FALSE(t.cut_loses_users) << board.name;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RealBoards, testing::ValuesIn(boards()),
                         [](const testing::TestParamInfo<Board>& info) {
                           return "board" + std::to_string(info.param.seed) +
                                  (info.param.records != 1500
                                       ? "of" + std::to_string(info.param.records)
                                       : std::string());
                         });

}  // namespace
