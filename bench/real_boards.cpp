// The tools over boards like real ones (tests/tools/real_board.h), from seeds
// the tests leave alone: how often the check passes the right description,
// how many one-change variants that change the conversion it flags, how
// often the proposal gets every named field right, whether a wrong one ever
// stands on a line not marked GUESS, and what a file cut short gets.
//
//   build/tarnvale-real-boards [BOARDS] [FIRST_SEED] [RECORDS]
//                         20 boards from seed 5000, of 1,500 records, unless given
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/real_board.h"
#include "tools/real_board_trial.h"

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::uint32_t first = argc > 2 ? static_cast<std::uint32_t>(std::atoi(argv[2])) : 5000;
  const int records = argc > 3 ? std::atoi(argv[3]) : 1500;
  if (n <= 0 || records <= 0) {
    std::cerr << "usage: tarnvale-real-boards [BOARDS] [FIRST_SEED] [RECORDS]\n";
    return 64;
  }
  int passed = 0, passed_all = 0, changed = 0, flagged = 0, all_named = 0, unmarked = 0;
  int named_right = 0, cut_zero = 0, cut_lost = 0;
  for (int i = 0; i < n; ++i) {
    const RealBoard board =
        real_board(first + static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(records));
    const BoardTrial t = try_board(board, true);
    passed += t.check_mapped == 0 ? 1 : 0;
    passed_all += t.check_all == 0 ? 1 : 0;
    changed += t.variants_changed;
    flagged += t.variants_flagged;
    all_named += t.named_wrong.empty() ? 1 : 0;
    named_right += static_cast<int>(std::size(NAMED_SLOTS) - t.named_wrong.size());
    unmarked += static_cast<int>(t.wrong_unmarked.size());
    cut_zero += t.cut_describe_status == 0 ? 1 : 0;
    cut_lost += t.cut_loses_users ? 1 : 0;
    std::cout << board.name << ": check " << t.check_mapped << " (all described " << t.check_all
              << "), variants flagged " << t.variants_flagged << " of " << t.variants_changed
              << ", describe " << t.describe_status << ", named wrong";
    for (const std::string& w : t.named_wrong)
      std::cout << " " << w;
    std::cout << ", unmarked";
    for (const std::string& w : t.wrong_unmarked)
      std::cout << " " << w;
    std::cout << ", cut " << t.cut_describe_status << (t.cut_loses_users ? " LOSES USERS" : "")
              << "\n";
    if (t.check_mapped != 0) std::cout << "  " << t.check_mapped_verdict;
    for (const std::string& v : t.unflagged)
      std::cout << "  unflagged: " << v << "\n";
  }
  std::cout << n << " boards: the check passes the right description on " << passed
            << " (with every field described " << passed_all << "); flags " << flagged << " of "
            << changed << " variants that change the conversion; the proposal gets every named "
            << "field right on " << all_named << " (" << named_right << " of "
            << n * static_cast<int>(std::size(NAMED_SLOTS)) << " named fields), " << unmarked
            << " wrong ones not marked GUESS; a file cut short: exit 0 on " << cut_zero
            << ", users lost on " << cut_lost << "\n";
  return 0;
}
