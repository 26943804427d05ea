// One layout tried as a sysop tries tarnvale-describe: made-up users laid out
// by it, the proposal for their file, and the file converted by the right
// description and by the proposal, the two users files compared.
#pragma once

#include <string>
#include <vector>

#include "report/record_fields.h"

struct ProposalTrial {
  int status = -1;  // tarnvale-describe's
  std::string proposal;
  std::string errors;
  bool converted = false;  // the converter took the proposal
  bool same_count = false;
  std::vector<const RecordField*> wrong;  // the destination fields that differ
};

// `records` users of the layout `description`, every one the converter
// writes when `clean`.
ProposalTrial try_proposal(const std::string& description, const std::string& security, bool clean,
                           int records);

// A number field, whose order alone tells which is which.
bool is_number_field(const RecordField& f);
