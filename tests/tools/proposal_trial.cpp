/*
 * Runs one layout through the whole chain of programs: a users file is made from the given
 * description, described anew, then converted once by each description, and the two results are
 * compared. Each step needs the files of the one before, so a failure returns the trial as filled
 * so far, with `converted` still false. The two temporary directories let both descriptions bear
 * the same file name.
 */
#include "tools/proposal_trial.h"

#include <filesystem>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The destination fields that differ in some record between two users files
// of the same number of records.
std::vector<const RecordField*> differing(const std::string& a, const std::string& b) {
  std::vector<const RecordField*> out;
  for (const RecordField& f : RECORD_FIELDS) {
    // Records are 400 bytes and the first 400 are passed over, so a file of 1200 bytes has those
    // at 400 and 800 compared. `b` must be as long as `a`, since compare throws when its start
    // lies past the end.
    for (std::size_t at = 400; at + 400 <= a.size(); at += 400) {
      if (a.compare(at + f.offset, f.width, b, at + f.offset, f.width) != 0) {
        out.push_back(&f);
        break;
      }
    }
  }
  return out;
}

}  // namespace

bool is_number_field(const RecordField& f) {
  return f.shown == Shown::WORD || f.shown == Shown::REAL ||
         (f.shown == Shown::BYTE && f.slot >= 0);
}

ProposalTrial try_proposal(const std::string& description, const std::string& security, bool clean,
                           int records) {
  ProposalTrial o;
  TempDir made, proposed;
  made.write("WC40.DES", description);
  made.write("WCSEC.DES", security);
  std::vector<std::string> args = {"WC40.DES", "USERS.DAT", std::to_string(records), "1"};
  if (clean) args.insert(args.begin(), "--clean");
  if (run_program(made.path(), args, {}, TARNVALE_MAKE_USERS).status != 0) return o;
  const ProgramRun run = run_program(made.path(), {"USERS.DAT"}, {}, TARNVALE_DESCRIBE);
  o.status = run.status;
  o.proposal = run.output;
  o.errors = run.errors;
  // Status 2 goes on to the conversion just as 0 does; `status` tells the caller which it was.
  if (run.status != 0 && run.status != 2) return o;
  const std::vector<std::string> password = {"TARNVALE_SYSOP_PASSWORD=describe"};
  if (run_program(made.path(), {"USERS.DAT", "RIGHT.USR"}, password).status != 0) return o;
  fs::copy_file(made.file("USERS.DAT"), proposed.file("USERS.DAT"));
  proposed.write("WCSEC.DES", security);
  proposed.write("WC40.DES", run.output);
  if (run_program(proposed.path(), {"USERS.DAT", "PROPOSED.USR"}, password).status != 0) return o;
  o.converted = true;
  const std::string right = made.read("RIGHT.USR");
  const std::string mine = proposed.read("PROPOSED.USR");
  o.same_count = right.size() == mine.size();
  if (o.same_count) o.wrong = differing(right, mine);
  return o;
}
