/*
 * Runs the conversion, the check and the describing tool on one board in temporary directories and
 * gathers the results in a BoardTrial. The conversion by the board's own description is the
 * yardstick: variants and the proposal are judged by comparing output bytes with it, not by
 * comparing descriptions. The cut file gets a yardstick of its own, since its last record is
 * incomplete. An empty string stands for a failed conversion throughout, so a failure counts as a
 * difference from any output that holds something.
 */
#include "tools/real_board_trial.h"

#include <sstream>

#include "records/record_mapper.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/one_change.h"
#include "tools/tool_files.h"

const int NAMED_SLOTS[11] = {NAME_SLOT,     CITY_SLOT,     PASSWORD_SLOT, PHONE1_SLOT,
                             PHONE2_SLOT,   DATE87_SLOT,   TIME93_SLOT,   DATE101_SLOT,
                             COMMENT1_SLOT, COMMENT2_SLOT, DATE185_SLOT};

namespace {

const std::vector<std::string> PASSWORD = {"TARNVALE_SYSOP_PASSWORD=board"};

// The destination of a conversion in `dir` by its WC40.DES, or nothing.
std::string converted(const TempDir& dir) {
  // An OUT.USR left by the run before would otherwise pass for the output of a run that wrote
  // none.
  std::remove(dir.file("OUT.USR").c_str());
  const ProgramRun run = run_program(dir.path(), {"USERS.DAT", "OUT.USR"}, PASSWORD);
  return run.status == 0 && dir.exists("OUT.USR") ? dir.read("OUT.USR") : std::string();
}

int check(const TempDir& dir, std::string* verdict = nullptr) {
  const ProgramRun run = run_program(dir.path(), {"USERS.DAT"}, {}, TARNVALE_CHECK);
  if (verdict != nullptr) {
    const std::size_t at = run.output.rfind("verdict: ");
    *verdict = at == std::string::npos ? run.output + run.errors : run.output.substr(at);
  }
  return run.status;
}

// Whether the destination field a slot feeds differs in some record.
bool differs(const std::string& a, const std::string& b, int slot) {
  // Records of outputs of unequal length cannot be paired, so every slot counts as different.
  if (a.size() != b.size()) return true;
  const MappingStep* step = nullptr;
  for (const MappingStep& s : MAPPING_STEPS) {
    if (s.slot == slot) step = &s;
  }
  // The first 400 bytes are not compared: an output of 1200 bytes is compared at 400 and 800. The
  // slot must be one MAPPING_STEPS holds, as step is dereferenced here.
  for (std::size_t at = 400; at + 400 <= a.size(); at += 400) {
    if (a.compare(at + step->offset, static_cast<std::size_t>(step->width), b, at + step->offset,
                  static_cast<std::size_t>(step->width)) != 0) {
      return true;
    }
  }
  return false;
}

// Whether the proposal's first line for `slot` is marked GUESS.
bool marked(const std::string& proposal, int slot) {
  // The closing bracket and dot keep slot 1 from matching the lines of FIELD[17].
  const std::string key = "FIELD[" + std::to_string(slot) + "].";
  std::istringstream in(proposal);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) == 0) return line.find("GUESS") != std::string::npos;
  }
  return false;
}

void try_variants(TempDir& dir, const RealBoard& board, const std::string& right, BoardTrial& t) {
  Layout layout;
  dir.write("WC40.DES", board.description);
  if (read_source_description(dir.file("WC40.DES").c_str(), layout) != 0) return;
  for (const Variant& v : variants_of(layout.numbers, layout.fields, false)) {
    // Only neighbouring changes count, and none to FLAG.
    if (!v.neighbouring || v.name.find("FLAG") != std::string::npos) continue;
    dir.write("WC40.DES", board.description + crlf_lines(v.lines));
    // A variant that converts to the same bytes does no harm, so the check need not flag it. Each
    // one counted below ends up either flagged or in unflagged.
    if (converted(dir) == right) continue;
    ++t.variants_changed;
    if (check(dir) != 0) {
      ++t.variants_flagged;
    } else {
      t.unflagged.push_back(v.name);
    }
  }
  dir.write("WC40.DES", board.description);
}

void try_proposal(TempDir& dir, const RealBoard& board, const std::string& right, BoardTrial& t) {
  const ProgramRun run = run_program(dir.path(), {"USERS.DAT"}, {}, TARNVALE_DESCRIBE);
  t.describe_status = run.status;
  t.proposal = run.output;
  // Exits 0 and 2 both come with a proposal to try.
  if (run.status != 0 && run.status != 2) {
    // No proposal gets no field right, though none is silently wrong.
    for (const int slot : NAMED_SLOTS)
      t.named_wrong.push_back("FIELD[" + std::to_string(slot) + "]");
    return;
  }
  TempDir proposed;
  proposed.write("USERS.DAT", board.source);
  proposed.write("WCSEC.DES", board.security);
  proposed.write("WC40.DES", run.output);
  const std::string mine = converted(proposed);
  // With an output of another length no field can be compared, so all eleven slots are then
  // counted wrong, marked or not.
  t.proposal_usable = !mine.empty() && mine.size() == right.size();
  for (const int slot : NAMED_SLOTS) {
    if (!t.proposal_usable || differs(right, mine, slot)) {
      const std::string name = "FIELD[" + std::to_string(slot) + "]";
      t.named_wrong.push_back(name);
      if (!marked(run.output, slot)) t.wrong_unmarked.push_back(name);
    }
  }
}

// The file cut part-way into its last record, as a copy that stopped short.
void try_cut(const RealBoard& board, BoardTrial& t) {
  TempDir cut;
  // With no file header, 60 records of 400 bytes are cut to 59 * 400 + 300 = 23900 bytes.
  const std::size_t size = board.file_header +
                           (board.records - 1) * std::size_t{board.record_length} +
                           board.record_length * 3 / 4;
  cut.write("USERS.DAT", board.source.substr(0, size));
  cut.write("WCSEC.DES", board.security);
  cut.write("WC40.DES", board.description);
  const std::string right = converted(cut);
  const ProgramRun run = run_program(cut.path(), {"USERS.DAT"}, {}, TARNVALE_DESCRIBE);
  t.cut_describe_status = run.status;
  // Only exit 0 is held to losing no user; any other status leaves cut_loses_users false.
  if (run.status != 0) return;
  cut.write("WC40.DES", run.output);
  const std::string mine = converted(cut);
  t.cut_loses_users = mine.size() < right.size();
}

}  // namespace

BoardTrial try_board(const RealBoard& board, bool variants) {
  BoardTrial t;
  TempDir dir;
  dir.write("USERS.DAT", board.source);
  dir.write("WCSEC.DES", board.security);
  dir.write("WC40.DES", board.described_all);
  t.check_all = check(dir);
  dir.write("WC40.DES", board.description);
  t.check_mapped = check(dir, &t.check_mapped_verdict);
  const std::string right = converted(dir);
  if (variants) try_variants(dir, board, right, t);
  // A new directory without a WC40.DES, so the describing tool has only the users and security
  // files there.
  TempDir fresh;
  fresh.write("USERS.DAT", board.source);
  fresh.write("WCSEC.DES", board.security);
  try_proposal(fresh, board, right, t);
  try_cut(board, t);
  return t;
}
