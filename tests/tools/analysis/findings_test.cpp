// The signs of the layout check as data, one small board described one
// change away from the right description for each: what the sign is, the
// fields and bytes it names, and what the verdict counts of it.
#include "analysis/findings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "analysis/value_faults.h"
#include "tools/sign_boards.h"

namespace {

const char* kind_name(FindingKind kind) {
  static const std::map<FindingKind, const char*> names = {
      {FindingKind::NO_USER_WRITTEN, "no user written"},
      {FindingKind::OVERLAP, "overlap"},
      {FindingKind::UNREAD_BESIDE, "unread beside"},
      {FindingKind::CHARACTER_BESIDE_TEXT, "character beside text"},
      {FindingKind::LOW_BYTE_STILL, "low byte still"},
      {FindingKind::TEXT_AS_NUMBER, "text as number"},
      {FindingKind::DATE_INTO_NUMBER, "date into number"},
      {FindingKind::ODD_VALUES, "odd values"},
      {FindingKind::SAME_FOR_EVERY_USER, "same for every user"},
      {FindingKind::FLAG_MEANS_NOTHING, "FLAG means nothing"},
      {FindingKind::ZERO_ON_VALUES, "zero on values"},
      {FindingKind::TEXT_WITHOUT_SIZE, "text without size"},
      {FindingKind::NOT_DESCRIBED, "not described"},
  };
  // at() throws for a kind without a name here, so a new kind must be added to the table before a
  // summary can show it.
  return names.at(kind);
}

// Half open: [20,31) is bytes 20 to 30, and [0,0) is a field that covers no byte.
std::string range(ByteRange b) {
  return "[" + std::to_string(b.begin) + "," + std::to_string(b.end) + ")";
}

// "overlap: 1[20,31) 2[30,38); bytes [30,31)", the parts a finding holds.
std::string summary(const Finding& f) {
  // The parts come in a fixed order, and those at their resting value are left out, so an expected
  // string lists just what a finding says. A new part must keep to this, or every string below
  // changes.
  std::string out = std::string(kind_name(f.kind)) + ":";
  // Fields keep the order the finding gives them; the security name has no slot number to print
  // and appears as a word.
  for (const NamedField& n : f.fields) {
    out += " " + (n.slot == SECURITY_NAME ? std::string("security") : std::to_string(n.slot)) +
           range(n.bytes) + (n.side == Side::BEFORE ? " before" : "") +
           (n.side == Side::AFTER ? " after" : "");
  }
  // A range that ends at 0 is empty and means that the finding names no bytes.
  if (f.bytes.end != 0) out += "; bytes " + range(f.bytes);
  if (f.type != 0) out += "; TYPE " + std::to_string(f.type);
  if (f.character != 0) out += std::string("; '") + static_cast<char>(f.character) + "'";
  // "2 of 3, fault 0 2" reads: two values of three records are odd, both by fault 0. Faults are
  // printed by their index, so reordering them changes the expected strings.
  if (f.kind == FindingKind::ODD_VALUES) {
    out += "; " + std::to_string(f.values) + " of " + std::to_string(f.records);
    for (int k = 0; k < FAULT_COUNT; ++k) {
      if (f.by_fault[k] != 0)
        out += ", fault " + std::to_string(k) + " " + std::to_string(f.by_fault[k]);
    }
  }
  if (f.kind == FindingKind::SAME_FOR_EVERY_USER) out += "; " + std::to_string(f.values) + " users";
  // A count of 1 is the ordinary case and goes unprinted. The seven unread bytes [20,27) give
  // "counts 7", two undescribed slots "counts 2".
  if (f.count != 1) out += "; counts " + std::to_string(f.count);
  return out;
}

TEST(Findings, EachSignNamesItsFieldsAndBytes) {
  // Keyed by the `what` of a board, with its findings in the order they must come. One change can
  // bring several: fields 1[20,31) and 2[30,38) meet in byte 30, which gives the overlap, and
  // field 2 then also shows odd values.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"two fields read the same byte",
       {"overlap: 1[20,31) 2[30,38); bytes [30,31)", "odd values: 2[30,38); 2 of 3, fault 0 2"}},
      {"a field over the security name",
       {"overlap: 23[140,148) security[145,155); bytes [145,148)",
        "unread beside: 19[70,72) before; bytes [66,68); counts 2",
        "odd values: 23[140,148); 3 of 3, fault 5 3"}},
      {"a word read as a byte leaves its high byte",
       {"unread beside: 19[70,71) after; bytes [71,72)"}},
      {"the first character of a text that never changes",
       {"character beside text: 1[20,31) after 2[32,39) before; bytes [31,32); 'P'"}},
      {"a word whose low byte never changes", {"low byte still: 19[69,71); bytes [69,70)"}},
      {"a word read from the characters of a text",
       {"overlap: 0[0,20) 19[4,6); bytes [4,6)", "low byte still: 19[4,6); bytes [4,5)",
        "text as number: 19[4,6); TYPE 4"}},
      {"a date into a number field", {"date into number: 19[70,72); TYPE 28"}},
      {"a text the same for twenty users", {"same for every user: 1[20,31); 20 users"}},
      {"a number the same for twenty users", {"same for every user: 19[70,72); 20 users"}},
      {"FLAG on a date",
       {"odd values: 17[56,58); 1 of 1, fault 10 1", "FLAG means nothing: 17[56,58); TYPE 28"}},
      {"a zero field over the bytes of a value",
       {"zero on values: 19[0,0); bytes [70,72); TYPE 30"}},
      {"slots left undescribed", {"not described: 3[0,0) 25[0,0); counts 2"}},
      {"byte 191 left undescribed", {"not described: 4[0,0) 28[0,0); counts 2"}},
      {"a text with no SIZE",
       {"unread beside: 0[0,20) after; bytes [20,27); counts 7", "text without size: 1[0,0)"}},
      {"no user to be written", {"no user written: 0[0,20)"}},
      {"a text read as a number", {"odd values: 19[70,72); 1 of 1, fault 11 1"}},
  };
  for (const SignBoard& board : sign_boards()) {
    SCOPED_TRACE(board.what);
    const JudgedBoard judged = judge_board(board.lines, board.users);
    // Without a judge there is nothing to compare, and the assertion ends the whole test, leaving
    // the later boards untried.
    ASSERT_NE(judged.judge, nullptr);
    std::vector<std::string> found;
    for (const Finding& f : judged.findings)
      found.push_back(summary(f));
    // Whole lists are compared, so an extra, missing or reordered finding fails. A board whose
    // name has no entry makes at() throw.
    EXPECT_EQ(found, expected.at(board.what));
  }
}

// A layout that fits gets no sign, whatever its records hold.
TEST(Findings, TheRightDescriptionGetsNone) {
  // The empty list of lines leaves the description unchanged. Twenty users are tried as well as
  // the small set because the signs for a value the same for every user appear above on boards of
  // twenty; that number alone must raise none.
  for (const std::vector<SmallUser>& users : {small_users(), many_users(20)}) {
    const JudgedBoard judged = judge_board({}, users);
    ASSERT_NE(judged.judge, nullptr);
    EXPECT_TRUE(judged.findings.empty());
    // The verdict's tally is checked besides the list, as a doubt could be counted without a
    // finding.
    EXPECT_TRUE(judged.doubts.clean());
  }
}

}  // namespace
