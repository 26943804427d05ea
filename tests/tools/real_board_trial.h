// A board like a real one tried as a sysop tries the tools on it: the check
// of its right description, the one-change variants of that description
// whose conversion differs and whether the check flags them, the proposal
// of tarnvale-describe converted beside the right description, and the same
// file cut part-way into its last record.
#pragma once

#include <string>
#include <vector>

#include "tools/real_board.h"

struct BoardTrial {
  int check_mapped = -1;  // tarnvale-check with the mapped fields described
  std::string check_mapped_verdict;
  int check_all = -1;  // with every field no slot carries described as well
  int variants_changed = 0;
  int variants_flagged = 0;
  std::vector<std::string> unflagged;  // variants that change the output and pass the check
  int describe_status = -1;
  bool proposal_usable = false;
  std::vector<std::string> named_wrong;     // the named fields the proposal gets wrong
  std::vector<std::string> wrong_unmarked;  // of them, those on no line marked GUESS
  std::string proposal;
  int cut_describe_status = -1;
  // A proposal with exit 0 for the cut file that converts fewer users than
  // the right layout does.
  bool cut_loses_users = false;
};

// The fields a proposal must get right: name, city, password, phones,
// dates, time and comments.
extern const int NAMED_SLOTS[11];

BoardTrial try_board(const RealBoard& board, bool variants);
