// The words of the layout check for each of its signs, as tarnvale-check
// says them under "What looks wrong" and in its verdict, for the small
// boards that show one sign each.
#include "report/finding_words.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "report/check_report.h"
#include "tools/sign_boards.h"

namespace {

// The expected words for one board, kept in two parts because two functions make them:
// findings_section from the findings and verdict_words from the doubts. Both leave out what is the
// same for every board, the blank line before the section and the opening of the verdict, which
// the loop puts back before it compares.
struct Words {
  std::string wrong;    // the "What looks wrong" section
  // One count for each sort of doubt, joined by semicolons, with nouns that follow the number (1
  // overlap, 2 unread bytes). The order is its own, not that of the section: for the field over
  // the security name the section begins with the overlap, while the verdict begins with the 3 odd
  // values.
  std::string verdict;  // after "something looks wrong: "
};

// Compares whole strings, so a changed line break, a reordered finding or one finding too many
// fails as surely as a wrong word. The loop runs over sign_boards() and not over the table, so an
// entry is compared only when a board's what equals its key; renaming a board means renaming its
// key here too.
TEST(FindingWords, EachSignNamesItsFieldsAndWhatToLookAt) {
  // A std::string rather than a plain literal, because the last entry joins it to a literal with
  // +, which two character pointers do not allow.
  const std::string NO_NUMBER_LOOK =
      "    Look at FIELD[19].POS and TYPE: a number is read from this text, but the\n"
      "    text is not one (a date text is TYPE 25, a time TYPE 27).\n";
  // Byte ranges count from 0 and include both ends: bytes 140-147 and 145-154 share 145-147, and
  // the unread bytes 20-26 make the 7 of that board's verdict. One mistake can show in several
  // ways, and an entry must then hold them all: the word read from bytes 4-5 of the name is an
  // overlap, a number whose low byte never changes and a text read as a number, so its verdict has
  // three parts.
  const std::map<std::string, Words> expected = {
      {"two fields read the same byte",
       {"What looks wrong\n"
        "  FIELD[1] city (bytes 20-30) and FIELD[2] password (bytes 30-37) both read\n"
        "  byte 30.\n"
        "    Look at FIELD[2].POS and FIELD[1].SIZE and TYPE: a field that starts a\n"
        "    byte early, or one that ends a byte late or is read as a wider kind, runs\n"
        "    into the next.\n"
        "  FIELD[2] password: 2 of 3 values look wrong (control bytes 2).\n"
        "    Look at FIELD[2].POS and TYPE: a text read from the wrong bytes holds\n"
        "    bytes no text holds (TYPE 8 has a length byte first, 9 has none).\n",
        "2 odd values in 1 field; 1 overlap"}},
      {"a field over the security name",
       {"What looks wrong\n"
        "  FIELD[23] real115 (bytes 140-147) and the security name (bytes 145-154) both\n"
        "  read bytes 145-147.\n"
        "    The security name always lies at bytes 145 to 154: look at FIELD[23].POS,\n"
        "    SIZE and TYPE.\n"
        "  Bytes 66-67 vary from record to record, but no field reads them; they lie\n"
        "  just before FIELD[19] word108 (bytes 70-71).\n"
        "    Look at FIELD[19].POS, SIZE and TYPE: a field a byte off, a byte short or\n"
        "    read as a narrower kind leaves such bytes.\n"
        "  FIELD[23] real115: 3 of 3 values look wrong (out of range 3).\n"
        "    Look at FIELD[23].POS and TYPE (14 an 8-byte packed real, 6 a 32-bit whole\n"
        "    number).\n",
        "3 odd values in 1 field; 1 overlap; 2 unread bytes beside fields"}},
      {"a word read as a byte leaves its high byte",
       {"What looks wrong\n"
        "  Byte 71 varies from record to record, but no field reads it; it lies just\n"
        "  after FIELD[19] word108 (byte 70).\n"
        "    Look at FIELD[19].POS, SIZE and TYPE: a field a byte off, a byte short or\n"
        "    read as a narrower kind leaves such bytes.\n",
        "1 unread byte beside a field"}},
      {"the first character of a text that never changes",
       {"What looks wrong\n"
        "  Byte 31 is \"P\" in every record, but no field reads it; it lies just after\n"
        "  FIELD[1] city (bytes 20-30) and just before FIELD[2] password (bytes 32-38).\n"
        "    Look at FIELD[1].SIZE and FIELD[2].POS: a text a byte short or a byte late\n"
        "    leaves a character that never changes unread.\n",
        "1 unread character beside a text"}},
      {"a word whose low byte never changes",
       {"What looks wrong\n"
        "  FIELD[19] word108: its low byte (byte 69) is the same in every record while\n"
        "  a higher one changes.\n"
        "    Look at FIELD[19].POS: a whole number is stored low byte first, so one\n"
        "    whose low byte never changes likely starts a byte early.\n",
        "1 whole number whose low byte never changes"}},
      {"a word read from the characters of a text",
       {"What looks wrong\n"
        "  FIELD[0] userName (bytes 0-19) and FIELD[19] word108 (bytes 4-5) both read\n"
        "  bytes 4-5.\n"
        "    Look at FIELD[19].POS and FIELD[0].SIZE and TYPE: a field that starts a\n"
        "    byte early, or one that ends a byte late or is read as a wider kind, runs\n"
        "    into the next.\n"
        "  FIELD[19] word108: its low byte (byte 4) is the same in every record while a\n"
        "  higher one changes.\n"
        "    Look at FIELD[19].POS: a whole number is stored low byte first, so one\n"
        "    whose low byte never changes likely starts a byte early.\n"
        "  FIELD[19] word108 is read as TYPE 4 (16-bit integer), but every byte of it\n"
        "  is a character in every record: it reads like a text.\n"
        "    Look at FIELD[19].TYPE (9 a blank-padded text, 8 one with a length byte\n"
        "    first), SIZE and POS.\n",
        "1 overlap; 1 whole number whose low byte never changes; 1 "
        "text read as a number"}},
      {"a date into a number field",
       {"What looks wrong\n"
        "  FIELD[19] word108 is a number field, but TYPE 28 (packed DOS date) reads a\n"
        "  date: the field would get the low bits of a day number.\n"
        "    Look at FIELD[19].TYPE (2 a byte, 3 and 4 16-bit, 6 32-bit whole numbers,\n"
        "    14 a packed real) and POS.\n",
        "1 date in a number field"}},
      {"a text the same for twenty users",
       {"What looks wrong\n"
        "  FIELD[1] city is the same for all 20 users to be written: \"BOSTON\".\n"
        "    A text that no user differs in is read from the wrong bytes: look at\n"
        "    FIELD[1].POS, SIZE and TYPE.\n",
        "1 field the same for every user"}},
      {"a number the same for twenty users",
       {"What looks wrong\n"
        "  FIELD[19] word108 is the same for all 20 users to be written: 5.\n"
        "    If the board really gives every user the same value this is fine;\n"
        "    otherwise look at FIELD[19].POS, TYPE and FLAG.\n",
        "1 field the same for every user"}},
      {"FLAG on a date",
       {"What looks wrong\n"
        "  FIELD[17] date101: 1 of 1 value looks wrong (pushed out by FLAG 1).\n"
        "    Look at FIELD[17].FLAG: these fit the destination as they are, but not\n"
        "    once FLAG = 1 has multiplied them by 1024.\n"
        "  FIELD[17] date101 has FLAG = 1 on TYPE 28 (packed DOS date): FLAG multiplies\n"
        "  whole numbers by 1024, which a text, date or time has no use for.\n"
        "    Look at FIELD[17].FLAG and TYPE.\n",
        "1 odd value in 1 field; 1 FLAG that means nothing"}},
      {"a zero field over the bytes of a value",
       {"What looks wrong\n"
        "  FIELD[19] word108 is described as zero (TYPE 30), but at its POS bytes 70-71\n"
        "  vary from record to record and no other field reads them.\n"
        "    If the board keeps this value there, give FIELD[19] its kind; if it has no\n"
        "    such field, leave POS out.\n",
        "1 zero field over varying bytes"}},
      {"slots left undescribed",
       {"What looks wrong\n"
        "  Not described: phone1 (FIELD[3]), comment2 (FIELD[25]) keep the sysop\n"
        "  record's value in every user.\n"
        "    Describe each with TYPE = 30 or 31 when the board has no such field, which\n"
        "    gives zero or blanks; otherwise give its POS, SIZE and TYPE.\n",
        "2 fields not described"}},
      {"byte 191 left undescribed",
       {"What looks wrong\n"
        "  Not described: phone2 (FIELD[4]) keeps the sysop record's value in every\n"
        "  user, and byte191 (FIELD[28]) is 0 in every user.\n"
        "    Describe each with TYPE = 30 or 31 when the board has no such field, which\n"
        "    gives zero or blanks; otherwise give its POS, SIZE and TYPE.\n",
        "2 fields not described"}},
      {"a text with no SIZE",
       {"What looks wrong\n"
        "  Bytes 20-26 vary from record to record, but no field reads them; they lie\n"
        "  just after FIELD[0] userName (bytes 0-19).\n"
        "    Look at FIELD[0].POS, SIZE and TYPE: a field a byte off, a byte short or\n"
        "    read as a narrower kind leaves such bytes.\n"
        "  FIELD[1] city is a text with no SIZE: it reads nothing, and every user gets\n"
        "  blanks.\n"
        "    Give FIELD[1].SIZE, or TYPE = 30 for blanks on purpose.\n",
        "7 unread bytes beside fields; 1 field not described"}},
      {"no user to be written",
       {"What looks wrong\n"
        "  No record would be written: every name is empty, NEWUSER or DELETED USER.\n"
        "    Look at FIELD[0].POS, SIZE and TYPE.\n",
        "no user to be written"}},
      {"a text read as a number",
       {"What looks wrong\n"
        "  FIELD[19] word108: 1 of 1 value looks wrong (not a number 1).\n" +
            NO_NUMBER_LOOK,
        "1 odd value in 1 field"}},
  };
  for (const SignBoard& board : sign_boards()) {
    // All boards share one test, so a failure needs the board's name beside it.
    SCOPED_TRACE(board.what);
    const JudgedBoard judged = judge_board(board.lines, board.users);
    // Ends the whole test, leaving the boards after this one untried, whereas a mismatch in the
    // two comparisons below lets the loop go on.
    ASSERT_NE(judged.judge, nullptr);
    // For a board with no entry, at() throws and the test fails, so a new sign board needs its
    // words added above.
    const Words& w = expected.at(board.what);
    EXPECT_EQ(findings_section(judged.findings), "\n" + w.wrong);
    // The fixed opening also demands that each of these boards is still judged usable, even the
    // one where 3 of 3 values are wrong. A board that gets the harsher verdict tested below does
    // not belong in the table.
    EXPECT_EQ(verdict_words(judged.doubts), "usable, but something looks wrong: " + w.verdict);
  }
}

}  // namespace

namespace {

// A field wrong in nearly every record is the description's fault, and the
// verdict says so; an odd record here and there is not.
TEST(FindingWords, AFieldWrongInNearlyEveryRecordIsTheDescriptions) {
  // The city starts at byte 20 in the boards above, so POS=21 reads it a byte late for all 30
  // users. One changed line is enough to turn the verdict from usable to wrong.
  const JudgedBoard off = judge_board({"FIELD[1].POS=21"}, many_users(30));
  ASSERT_NE(off.judge, nullptr);
  // The expected text is exactly 70 characters long and stops inside a word; what the verdict says
  // after that is not tested here.
  EXPECT_EQ(verdict_words(off.doubts).substr(0, 70),
            "WC40.DES looks wrong for this file: 1 field wrong in nearly every reco");
  // The same 30 users with no line changed, which shows that the verdict above comes from the
  // moved POS and not from the users.
  const JudgedBoard right = judge_board({}, many_users(30));
  ASSERT_NE(right.judge, nullptr);
  EXPECT_EQ(verdict_words(right.doubts), "fits and looks right");
}

}  // namespace
