// The small board of the tools' tests, each described one change away from
// the right description so that one sign of the layout check shows, and the
// check's look at it in-process: every record through the converter's own
// mapping into the analysis.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "analysis/findings.h"
#include "analysis/record_judge.h"
#include "analysis/verdict.h"
#include "tools/tool_files.h"

struct SignBoard {
  const char* what;
  std::vector<std::string> lines;  // after the small layout's own
  std::vector<SmallUser> users;
};

// One board for each sign.
std::vector<SignBoard> sign_boards();

struct JudgedBoard {
  std::unique_ptr<RecordJudge> judge;
  std::vector<Finding> findings;
  Doubts doubts;
};

// The small layout with `lines` after its own, the small security
// definitions, and the users' records, judged as tarnvale-check judges them.
JudgedBoard judge_board(const std::vector<std::string>& lines, const std::vector<SmallUser>& users);
