// The words of the layout check for what the records say: each finding as
// what was seen and what to look at, the faults of a field's values, the
// doubts of the verdict and the information beside them.
#pragma once

#include <string>
#include <vector>

#include "analysis/findings.h"
#include "analysis/information.h"
#include "analysis/layout_analysis.h"
#include "analysis/value_faults.h"
#include "analysis/verdict.h"
#include "records/record_mapper.h"

extern const char* const FAULT_NAMES[FAULT_COUNT];
extern const char* const FAULT_KEYS[FAULT_COUNT];

// What the run does with a record of each verdict: "written", "NEWUSER",
// "DELETED USER", "no name".
const char* verdict_name(Mapped verdict);

// "FIELD[3] phone1", "FIELD[7]" for a slot that feeds nothing, "the security
// name".
std::string slot_name(int slot);

// The kind as the description gives it, with its name: "TYPE 8
// (length-prefixed text)".
std::string kind_text(std::uint16_t kind);

struct FindingWords {
  std::string what;  // what the records show, naming the fields
  std::string look;  // what to look at
};
FindingWords words_of(const Finding& finding);

// The verdict in words: "fits and looks right", or "usable, but something
// looks wrong: " and the doubts.
std::string verdict_words(const Doubts& doubts);

// The doubts the verdict names, each in its words: "a remainder of 3
// bytes", "2 overlaps", "WCSEC.DES lacks 1 profile name".
std::vector<std::string> doubt_words(const Doubts& doubts);

// What is worth knowing beside the verdict: values too wide for their
// destination whatever FLAG says, bytes no slot reads and what they look
// like.
std::vector<std::string> information_words(const std::vector<Information>& information);
