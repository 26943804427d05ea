// The parts of a proposal on boards like real ones, in-process: the framing
// of records whose texts hold stale characters, a file cut short, and the
// length-prefixed texts told by their length byte whatever follows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "convert/field_kinds.h"
#include "fields/field_finder.h"
#include "proposal/record_framing.h"
#include "proposal/source_bytes.h"
#include "records/record_mapper.h"
#include "tools/real_board.h"

namespace {

// The value of a setting such as "RHDR=" in a description.
std::uint32_t setting(const std::string& description, const std::string& key) {
  const std::size_t at = description.find("\n" + key);
  return at == std::string::npos
             ? 0
             : static_cast<std::uint32_t>(std::stoul(description.substr(at + 1 + key.size())));
}

Framing framing_of(const std::string& bytes) {
  MemoryBytes source(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const FramingResult r = find_framings(source, nullptr);
  return r.candidates.empty() ? Framing{} : r.candidates.front();
}

std::string numbers_of(const LayoutNumbers& n) {
  return std::to_string(n.FHDR) + " " + std::to_string(n.RHDR) + " " + std::to_string(n.RSIZE) +
         " " + std::to_string(n.RFTR) + " " + std::to_string(n.FFTR);
}

// The layout numbers the sysop's description of a board gives.
LayoutNumbers described_numbers(const RealBoard& board) {
  const std::string& d = board.description;
  LayoutNumbers n{};
  n.FHDR = static_cast<std::uint16_t>(setting(d, "FHDR="));
  n.RHDR = static_cast<std::uint16_t>(setting(d, "RHDR="));
  n.RSIZE = static_cast<std::uint16_t>(setting(d, "RSIZE="));
  n.RFTR = static_cast<std::uint16_t>(setting(d, "RFTR="));
  n.FFTR = static_cast<std::uint16_t>(setting(d, "FFTR="));
  return n;
}

// Boards of every kind of record header and footer (none, a status byte and
// zero bytes; none, a counter and zero bytes), the rest of earlier values
// behind their texts: each frames as its sysop describes it, and cut 3/4
// into its last record, the same but for a last record kept as what is left
// of it, and said so.
TEST(ProposalParts, RecordsWithStaleCharactersFrameExactly) {
  for (const std::uint32_t seed : {5000u, 5004u, 5006u, 5007u, 5008u}) {
    SCOPED_TRACE(seed);
    const RealBoard board = real_board(seed, 300);
    const LayoutNumbers right = described_numbers(board);
    const Framing whole = framing_of(board.source);
    EXPECT_EQ(numbers_of(whole.numbers), numbers_of(right));
    EXPECT_EQ(whole.records, board.records);
    EXPECT_EQ(whole.cut, 0u);

    const std::uint32_t into = board.record_length * 3 / 4;
    const std::size_t size =
        board.file_header + (board.records - 1) * std::size_t{board.record_length} + into;
    const Framing cut = framing_of(board.source.substr(0, size));
    LayoutNumbers kept = right;
    kept.FFTR = static_cast<std::uint16_t>(into);
    EXPECT_EQ(numbers_of(cut.numbers), numbers_of(kept));
    EXPECT_EQ(cut.records, board.records - 1);
    EXPECT_EQ(cut.cut, into);
  }
}

// Boards of a few users, where bytes many records apart are weighed over
// so few that some such lengths seem to repeat better than one record:
// the records are still one user long.
TEST(ProposalParts, RecordsOfAFewUsersFrameAsOneUserEach) {
  for (const std::uint32_t seed : {63004u, 63012u, 81001u}) {
    SCOPED_TRACE(seed);
    const RealBoard board = real_board(seed, 150);
    const Framing f = framing_of(board.source);
    EXPECT_EQ(numbers_of(f.numbers), numbers_of(described_numbers(board)));
    EXPECT_EQ(f.records, board.records);
  }
}

// Boards of sixty users, their whole file the stretch the framing is told
// over: a header's status byte that deleted users turn to zero and back,
// the first of them among the window's first records or not;
// bytes that repeat a little better two or three records apart than one; a
// file footer of end-of-file bytes whose first ones fall in the last
// record's place.
TEST(ProposalParts, SmallBoardsFrameAsTheirSysopsDescribeThem) {
  for (const std::uint32_t seed : {320010u, 320015u, 320019u, 370018u, 380024u}) {
    SCOPED_TRACE(seed);
    const RealBoard board = real_board(seed, 60);
    const Framing f = framing_of(board.source);
    EXPECT_EQ(numbers_of(f.numbers), numbers_of(described_numbers(board)));
    EXPECT_EQ(f.records, board.records);
  }
}

// A first and a last record unlike the rest (a third of their bytes
// changed, as a sysop's record or one another program wrote) still hold
// their profile names: they are records, not part of the file header or
// footer.
TEST(ProposalParts, OddRecordsAtTheEndsAreNoHeaderOrFooter) {
  RealBoard board = real_board(5000);
  std::mt19937 random(3);
  const std::size_t last =
      board.file_header + (board.records - 1) * std::size_t{board.record_length};
  for (const std::size_t record : {std::size_t{board.file_header}, last}) {
    for (std::uint32_t x = 0; x < board.record_length; x += 3) {
      const std::uint32_t body = x - std::min(x, setting(board.description, "RHDR="));
      if (body >= SECURITY_NAME_OFFSET && body < SECURITY_NAME_END) continue;
      board.source[record + x] = static_cast<char>(0x80 | (random() & 0x7F));
    }
  }
  const Framing f = framing_of(board.source);
  EXPECT_EQ(f.numbers.FHDR, board.file_header);
  EXPECT_EQ(f.numbers.FFTR, setting(board.description, "FFTR="));
  EXPECT_EQ(f.records, board.records);
}

// Record bodies of `count` records, each made by `make` from a random
// source, the profile name in its place.
template <typename Make>
Sample sample_of(std::uint32_t size, std::size_t count, Make make) {
  Sample s;
  s.body_size = size;
  s.count = count;
  s.bytes.assign(size * count, 0);
  std::mt19937 random(7);
  for (std::size_t r = 0; r < count; ++r) {
    std::uint8_t* body = s.bytes.data() + r * size;
    make(body, random);
    std::memcpy(body + SECURITY_NAME_OFFSET, r % 3 == 0 ? "GUEST     " : "MEMBER    ", 10);
  }
  return s;
}

std::string fields_text(const std::vector<FoundField>& fields) {
  std::string out;
  for (const FoundField& f : fields)
    out +=
        std::to_string(f.pos) + "+" + std::to_string(f.size) + ":" + std::to_string(f.kind) + " ";
  return out;
}

const char* const WORDS[] = {"ROSE", "TIGER", "MAPLE", "COMET", "RIVER", "FALCON", "AMBER"};

// A text of a word and a number, `longest` characters at most.
std::string value(std::mt19937& random, std::size_t longest) {
  std::string v = std::string(WORDS[random() % 7]) + " " + std::to_string(random() % 1000);
  return v.substr(0, longest);
}

// A length byte and its characters, the rest of a longer earlier value
// behind them in half the records; a blank-padded text right behind; a
// counter whose high byte counts a few characters of the date text behind
// it. The text reaches to its field's end however short its values are, the
// counter is none.
TEST(ProposalParts, ALengthPrefixedTextIsToldByItsLengthAndCharacters) {
  const Sample s = sample_of(200, 400, [](std::uint8_t* b, std::mt19937& random) {
    // 0: a text of up to 13 characters in 14 bytes.
    const std::string earlier = value(random, 13) + "XYZ";
    if (random() % 2 == 0)
      std::memcpy(b + 1, earlier.data(), std::min<std::size_t>(13, earlier.size()));
    const std::string v = value(random, 1 + random() % 9);
    b[0] = static_cast<std::uint8_t>(v.size());
    std::memcpy(b + 1, v.data(), v.size());
    // 14: blank-padded, 10 bytes.
    std::memset(b + 14, ' ', 10);
    const std::string city = WORDS[random() % 7];
    std::memcpy(b + 14, city.data(), city.size());
    // 30: a counter of 0 to 1500, then an MM-DD-YY date.
    const unsigned counter = static_cast<unsigned>(random() % 1501);
    b[30] = static_cast<std::uint8_t>(counter & 0xFF);
    b[31] = static_cast<std::uint8_t>(counter >> 8);
    char date[9];
    std::snprintf(date, sizeof date, "%02u-%02u-9%u", static_cast<unsigned>(1 + random() % 12),
                  static_cast<unsigned>(1 + random() % 28), static_cast<unsigned>(random() % 10));
    std::memcpy(b + 32, date, 8);
  });
  EXPECT_EQ(fields_text(find_fields(s)), "0+14:8 14+10:9 30+2:4 32+8:25 ");
}

// Blank-padded texts that run into one another with no blank between them
// in a record where both are filled: a protocol's letter, of a few, right
// before a password; a postal code right before a street, each left empty
// by some users apart from the other; on a board of many users and of a
// few. Each is a field of its own, the letter a one-byte code.
TEST(ProposalParts, TextsWithNoBlankBetweenThemAreToldApart) {
  for (const std::size_t users : {120u, 400u}) {
    SCOPED_TRACE(users);
    const Sample s = sample_of(200, users, [](std::uint8_t* b, std::mt19937& random) {
      std::memset(b, ' ', 64);
      // 0: a word in 10 bytes.
      const std::string word = WORDS[random() % 7];
      std::memcpy(b, word.data(), word.size());
      // 10: the letter, 11: a password of syllables, blanks to 30.
      b[10] = static_cast<std::uint8_t>("XYZGK"[random() % 5]);
      std::string password;
      static const char* const syllables[] = {"KA", "RO", "MI", "TU", "BE", "LA", "SO", "NE"};
      for (std::size_t n = 2 + random() % 3; n > 0; --n)
        password += syllables[random() % 8];
      std::memcpy(b + 11, password.data(), password.size());
      // 30: five digits or none, 35: a street or none, blanks to 64.
      if (random() % 4 != 0) {
        for (int i = 0; i < 5; ++i)
          b[30 + i] = static_cast<std::uint8_t>('0' + random() % 10);
      }
      if (random() % 4 != 0) {
        static const char* const streets[] = {"230 W MAIN ST", "4410 OCEAN BLVD", "501 COLLEGE WAY",
                                              "12 ELM ST"};
        const char* street = streets[random() % 4];
        std::memcpy(b + 35, street, std::strlen(street));
      }
    });
    EXPECT_EQ(fields_text(find_fields(s)), "0+10:9 10+1:2 11+19:9 30+5:9 35+29:9 ");
  }
}

}  // namespace
