/*
 * Maps each record once and passes the result to the layout analysis, and to the profile counts
 * only when the verdict is a user.
 */
#include "analysis/record_judge.h"

RecordJudge::RecordJudge(const Layout& layout, const SecurityTable& security)
    : mapper_(layout, security), listed_(security), analysis_(layout), profiles_(security) {
  // As the run writes users: each starts from the sysop record.
  fill_sysop_record(record_, "");
  prepare_user_records(record_);
}

Mapped RecordJudge::add(const std::uint8_t* body) {
  const Mapped verdict = mapper_.map(body, record_);
  if (verdict == Mapped::FAILED) return verdict;
  analysis_.add(body, record_, verdict);
  if (verdict == Mapped::USER) profiles_.count(body, record_.securityLevel);
  return verdict;
}

bool RecordJudge::reads_as_user(const std::uint8_t* body) {
  // Mapping into a copy keeps record() at what the last add left there.
  UserRecord scratch = record_;
  return mapper_.map(body, scratch) == Mapped::USER && listed_.lists(body + SECURITY_NAME_OFFSET);
}
