/*
 * Builds record layouts that are each slightly wrong, or user sets that are unusual, and runs them
 * through the layout analysis. Each board's lines and users go to judge_board, which writes the
 * description files, reads them back, feeds every record body to a RecordJudge and then derives
 * findings and doubts.
 */
#include "tools/sign_boards.h"

#include <cstring>

#include "describe/security.h"
#include "describe/source_description.h"
#include "records/layout_check.h"
#include "records/record_buffer.h"
#include "support/temp_dir.h"

std::vector<SignBoard> sign_boards() {
  std::vector<SmallUser> same_city = many_users(20);
  for (SmallUser& u : same_city)
    u.city = "BOSTON";
  std::vector<SmallUser> same_word = many_users(20);
  // The explicit length keeps the zero high byte; a one-byte word would make small_body's replace
  // shorten the record and shift what follows.
  for (SmallUser& u : same_word)
    u.word = std::string("\x05\x00", 2);
  SmallUser text_word = small_users()[0];
  text_word.word = "1a";
  std::vector<SmallUser> new_users = small_users();
  for (SmallUser& u : new_users)
    u.name = "NEWUSER";
  // Positions are worked out against small_layout: the city fills bytes 20 to 30, so a password at
  // 30 shares byte 30. A word at 69 takes the unused zero there as its low byte and the real low
  // byte, at 70, as its high one.
  return {
      {"two fields read the same byte", {"FIELD[2].POS=30"}, small_users()},
      {"a field over the security name", {"FIELD[23].POS=140"}, small_users()},
      {"a word read as a byte leaves its high byte", {"FIELD[19].TYPE=2"}, small_users()},
      {"the first character of a text that never changes",
       {"FIELD[2].POS=32", "FIELD[2].SIZE=7"},
       many_users(20)},
      {"a word whose low byte never changes", {"FIELD[19].POS=69"}, many_users(20)},
      {"a word read from the characters of a text", {"FIELD[19].POS=4"}, many_users(20)},
      {"a date into a number field", {"FIELD[19].TYPE=28"}, {small_users()[0]}},
      {"a text the same for twenty users", {}, same_city},
      {"a number the same for twenty users", {}, same_word},
      {"FLAG on a date", {"FIELD[17].FLAG=1"}, {small_users()[0]}},
      {"a zero field over the bytes of a value", {"FIELD[19].TYPE=30"}, small_users()},
      {"slots left undescribed", {"FIELD[3].TYPE=0", "FIELD[25].TYPE=0"}, small_users()},
      {"byte 191 left undescribed", {"FIELD[28].TYPE=0", "FIELD[4].TYPE=0"}, small_users()},
      {"a text with no SIZE", {"FIELD[1].SIZE=0"}, small_users()},
      {"no user to be written", {}, new_users},
      {"a text read as a number", {"FIELD[19].TYPE=9", "FIELD[19].SIZE=2"}, {text_word}},
  };
}

// If a description can't be read or fails check_layout, the result has a null judge and no
// findings, so test judge before using it.
JudgedBoard judge_board(const std::vector<std::string>& lines,
                        const std::vector<SmallUser>& users) {
  TempDir dir;
  std::vector<std::string> layout_lines = small_layout();
  layout_lines.insert(layout_lines.end(), lines.begin(), lines.end());
  dir.write("WC40.DES", crlf_lines(layout_lines));
  dir.write("WCSEC.DES", crlf_lines(kSmallSecurity));
  Layout layout;
  SecurityTable security;
  JudgedBoard out;
  char reason[80];
  if (read_source_description(dir.file("WC40.DES").c_str(), layout) != 0 ||
      read_security_definitions(dir.file("WCSEC.DES").c_str(), security) != 0 ||
      !check_layout(layout, reason, sizeof reason)) {
    return out;
  }
  out.judge = std::make_unique<RecordJudge>(layout, security);
  // Each body at the start of a buffer with the guard behind it, as the
  // walk of the source leaves it.
  std::vector<std::uint8_t> buffer(SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE, 0);
  for (const SmallUser& u : users) {
    const std::string body = small_body(u);
    // Bodies are all 160 bytes, so each overwrites the last completely and the zeros behind it
    // stay.
    std::memcpy(buffer.data(), body.data(), body.size());
    out.judge->add(buffer.data());
  }
  // Runs after the last add, and before doubts_of, which takes these findings.
  out.findings = findings_of(out.judge->analysis());
  out.doubts = doubts_of(0, out.judge->analysis(), out.findings, out.judge->profiles());
  return out;
}
