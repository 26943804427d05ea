// The buffered stream on real files.
#include "dosclass/file_buffer.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dosclass/memory.h"
#include "support/layer_fixture.h"

namespace {

using dos::Repeat;
using dos::Service;
using Lines = std::vector<std::pair<int, std::string>>;

constexpr std::uint16_t kRead = OPEN_READ | OPEN_DENYNONE;
constexpr std::uint16_t kReadWrite = OPEN_READWRITE | OPEN_DENYNONE;
constexpr std::uint16_t kCreate = OPEN_WRITE | OPEN_CREATE | OPEN_DENYALL;

// Every test drives the one stream s_, which is closed and opened again between cases, so a case
// that left it open would get in the way of the next one.
class Stream : public LayerTest {
 protected:
  void TearDown() override {
    // A failed open leaves handle at -1 or 0 and a finished close leaves it at 0, so this closes
    // just a stream that a test left open, as a failed assertion may do.
    if (s_.handle > 0) s_.close();
    // The limit on block sizes outlives the stream, so it is lifted here; otherwise the small
    // limits of the memory tests would shrink the buffers of later tests.
    set_block_limit(SIZE_MAX);
    LayerTest::TearDown();
  }
  std::int16_t open(const std::string& name, std::uint16_t mode) {
    return s_.open(at(name).c_str(), mode);
  }
  // What readLine delivers, up to and including the first -1.
  Lines lines(std::uint16_t room, bool lf = false) {
    return lines(lf ? &FileBuffer::readLineLf : &FileBuffer::readLine, room);
  }
  // The same for any of the line readers.
  Lines lines(std::int16_t (FileBuffer::*reader)(char*, std::uint16_t), std::uint16_t room) {
    // The readers return 0 for a line whose end was found, 1 for a piece without one, because the
    // room or the data ran out, and -1 when nothing is left. Each result is kept with its text, so
    // a test compares both at once.
    Lines out;
    // The filling holds no zero byte, so turning dest into a string relies on the reader to end
    // its text itself, also when it delivers an empty line.
    std::vector<char> dest(room + 1u, '#');
    // The bound stops a reader that never returns -1. The longest input, about 28,700 bytes read
    // in pieces of at most 16 characters, stays below 2,000 results.
    for (int i = 0; i < 10000; ++i) {
      int r = (s_.*reader)(dest.data(), room);
      // On -1 the contents of dest are not looked at, so the tests make no demand on what a reader
      // leaves there at the end of the data.
      out.emplace_back(r, r == -1 ? std::string() : std::string(dest.data()));
      if (r == -1) break;
    }
    return out;
  }
  std::string read(std::uint16_t count) {
    std::string bytes(count, '\0');
    std::int32_t n = s_.read(bytes.data(), count);
    // A failure becomes text such as "<-1>", which keeps it apart from the empty string that a
    // read of 0 bytes gives.
    if (n < 0) return "<" + std::to_string(n) + ">";
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
  }

  FileBuffer s_;
};

TEST_F(Stream, ReadLineEndsLinesAtCrOrCrLfAndStopsAtCtrlZ) {
  struct Case {
    const char* label;
    std::string contents;
    std::uint16_t room;
    Lines expected;
  };
  // Room counts the closing zero, so room 5 takes four characters: ABCDEFGHIJ comes as ABCD, EFGH
  // and IJ, and just the last piece returns 0. With exactly four characters the reader must still
  // look at the byte behind them, since a CR there makes the line complete. An LF is dropped at
  // the start of a line but is text inside one.
  const Case cases[] = {
      {"CR LF", "ABC\r\nDEF\r\n", 80, {{0, "ABC"}, {0, "DEF"}, {-1, ""}}},
      {"CR alone", "ABC\rDEF\r", 80, {{0, "ABC"}, {0, "DEF"}, {-1, ""}}},
      {"no line end", "ABC", 80, {{1, "ABC"}, {-1, ""}}},
      {"LF alone", "AB\nCD\n", 80, {{1, "AB\nCD\n"}, {-1, ""}}},
      {"empty lines", "\r\n\r\nA\r\n", 80, {{0, ""}, {0, ""}, {0, "A"}, {-1, ""}}},
      {"LF first", "\nABC\r\n", 80, {{0, "ABC"}, {-1, ""}}},
      {"Ctrl-Z", "ABC\r\n\x1AXYZ\r\n", 80, {{0, "ABC"}, {-1, ""}}},
      {"Ctrl-Z in a line", "AB\x1AXY\r\n", 80, {{1, "AB"}, {-1, ""}}},
      {"empty file", "", 80, {{-1, ""}}},
      {"room - 1 exactly", "ABCD\r\nEF\r\n", 5, {{0, "ABCD"}, {0, "EF"}, {-1, ""}}},
      {"over-long line continued",
       "ABCDEFGHIJ\r\nK\r\n",
       5,
       {{1, "ABCD"}, {1, "EFGH"}, {0, "IJ"}, {0, "K"}, {-1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("f", c.contents);
    ASSERT_EQ(open("f", kRead), 0);
    EXPECT_EQ(lines(c.room), c.expected);
    EXPECT_EQ(s_.close(), 0);
  }
}

TEST_F(Stream, LinesRunOnAcrossRefills) {
  // Lines of every length from 0 to 69 put line ends at many places of the
  // 2048-byte blocks, a CR LF split between two blocks among them.
  std::string contents;
  Lines expected;
  for (int i = 0; i < 200; ++i) {
    std::string line(static_cast<std::size_t>(i % 70), static_cast<char>('a' + i % 26));
    contents += line + "\r\n";
    expected.emplace_back(0, line);
  }
  expected.emplace_back(-1, "");
  dir_.write("f", contents);
  ASSERT_EQ(open("f", kRead), 0);
  EXPECT_EQ(lines(257), expected);
  // The position counts the CR LF pairs too, though the lines come without them: 6600 characters
  // and 200 pairs make 7000 bytes, spread over four blocks.
  EXPECT_EQ(s_.position, static_cast<std::int32_t>(contents.size()));
}

TEST_F(Stream, ACrThatEndsAFullBufferLooksIntoTheNextBlock) {
  // With the CR behind them these 2047 characters fill the 2048-byte buffer exactly, so whether an
  // LF belongs to the CR is known only after another refill.
  const std::string line(2047, 'A');
  struct Case {
    const char* label;
    std::string after;
    Lines expected;
  };
  // The CR alone already completes the line, so the result is 0 even if the refill finds no more
  // data. A byte that is not an LF must stay for the next line, as the B does here.
  const Case cases[] = {
      {"LF in the next block", "\nNEXT\r\n", {{0, line}, {0, "NEXT"}, {-1, ""}}},
      {"end of the data there", "", {{0, line}, {-1, ""}}},
      {"a line in the next block", "B\r\n", {{0, line}, {0, "B"}, {-1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("f", line + "\r" + c.after);
    ASSERT_EQ(open("f", kRead), 0);
    EXPECT_EQ(lines(4096), c.expected);
    EXPECT_EQ(s_.close(), 0);
  }
  // A failing read there loses the line.
  dir_.write("f", line + "\r\n");
  ASSERT_EQ(open("f", kRead), 0);
  // The loop above has made many reads; the count starts again so that the fault below hits the
  // second read from here. The first one fills the buffer, the second is the look behind the CR.
  faults_.reset_counts();
  faults_.fail(Service::Read, 2, 5, 3);
  char dest[4096];
  EXPECT_EQ(s_.readLine(dest, 4096), -1);
}

TEST_F(Stream, ALineThatFillsTheRoomAtTheEndOfTheBufferIsCompleteWhenTheCrFollows) {
  // Seven lines of 254 characters fill 1792 bytes; the 256 characters after
  // them end exactly at the end of the first block.
  std::string head;
  Lines expected;
  for (int i = 0; i < 7; ++i) {
    head += std::string(254, 'p') + "\r\n";
    expected.emplace_back(0, std::string(254, 'p'));
  }
  const std::string full(256, 'q');
  struct Case {
    const char* label;
    std::string after;
    Lines tail;
  };
  // Room 257 takes 256 characters, so room and buffer run out at the same byte, and the first byte
  // of the next block decides between 0 and 1. If it is text, like the r, the result is 1 and the
  // byte must still open the next piece.
  const Case cases[] = {
      {"CR LF next", "\r\nZ\r\n", {{0, full}, {0, "Z"}, {-1, ""}}},
      {"CR next", "\rZ\r", {{0, full}, {0, "Z"}, {-1, ""}}},
      {"more text next", "r\r\n", {{1, full}, {0, "r"}, {-1, ""}}},
      {"end of the data", "", {{1, full}, {-1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("f", head + full + c.after);
    ASSERT_EQ(open("f", kRead), 0);
    Lines want = expected;
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(lines(257), want);
    EXPECT_EQ(s_.close(), 0);
  }
}

TEST_F(Stream, ReadLineLfKeepsTheCrAndSkipsNothing) {
  dir_.write("f", std::string("\nAB\r\nCD\nEF"));
  ASSERT_EQ(open("f", kRead), 0);
  // A leading LF is an empty line here, where readLine drops it, and the CR before an LF stays in
  // the text. The last piece has no LF and returns 1.
  EXPECT_EQ(lines(80, true), (Lines{{0, ""}, {0, "AB\r"}, {0, "CD"}, {1, "EF"}, {-1, ""}}));
  EXPECT_EQ(s_.close(), 0);

  dir_.write("f", std::string(2047, 'x') + "\n\x1A\n");  // no Ctrl-Z rule here
  ASSERT_EQ(open("f", kRead), 0);
  EXPECT_EQ(lines(2048, true), (Lines{{0, std::string(2047, 'x')}, {0, "\x1A"}, {-1, ""}}));
  EXPECT_EQ(s_.close(), 0);

  dir_.write("f", std::string(2048, 'x') + "\nY\n");
  ASSERT_EQ(open("f", kRead), 0);
  // The 2048 characters use up both the first block and room 2049, and their LF is the first byte
  // of the second block. The result must be 0, and the LF must not come back as an empty line
  // before Y.
  EXPECT_EQ(lines(2049, true), (Lines{{0, std::string(2048, 'x')}, {0, "Y"}, {-1, ""}}));
}

// Lines as an editor on any system saves them: each LF alone is a line end,
// an empty line between two of them too, and only the mark at the very start
// is no text.
TEST_F(Stream, ReadTextLineEndsLinesAtCrLfCrOrLf) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* label;
    std::string contents;
    std::uint16_t room;
    Lines expected;
  };
  // Just a CR directly followed by an LF counts as one line end, so LF CR gives two and an empty
  // line between them. The zero byte case needs the explicit length 6 to get past its zero, and
  // its line shows as A because the text is taken up to the first zero. The mark cut short is
  // written as two literals since the A would otherwise be read as a further hex digit.
  const Case cases[] = {
      {"LF", "ABC\nDEF\n", 80, {{0, "ABC"}, {0, "DEF"}, {-1, ""}}},
      {"CR LF", "ABC\r\nDEF\r\n", 80, {{0, "ABC"}, {0, "DEF"}, {-1, ""}}},
      {"CR alone", "ABC\rDEF\r", 80, {{0, "ABC"}, {0, "DEF"}, {-1, ""}}},
      {"mixed",
       "A\r\nB\nC\rD\r\nE",
       80,
       {{0, "A"}, {0, "B"}, {0, "C"}, {0, "D"}, {1, "E"}, {-1, ""}}},
      {"empty lines, LF", "A\n\nB\n", 80, {{0, "A"}, {0, ""}, {0, "B"}, {-1, ""}}},
      {"empty lines, CR LF", "A\r\n\r\nB\r\n", 80, {{0, "A"}, {0, ""}, {0, "B"}, {-1, ""}}},
      {"LF first", "\nABC\n", 80, {{0, ""}, {0, "ABC"}, {-1, ""}}},
      {"LF after a CR LF", "A\r\n\nB\r\n", 80, {{0, "A"}, {0, ""}, {0, "B"}, {-1, ""}}},
      {"CR after an LF", "A\n\rB\n", 80, {{0, "A"}, {0, ""}, {0, "B"}, {-1, ""}}},
      {"BOM + CR LF", bom + "ABC\r\nDEF\r\n", 80, {{0, "ABC"}, {0, "DEF"}, {-1, ""}}},
      {"BOM + LF", bom + "ABC\nDEF\n", 80, {{0, "ABC"}, {0, "DEF"}, {-1, ""}}},
      {"BOM + an empty line", bom + "\nA\n", 80, {{0, ""}, {0, "A"}, {-1, ""}}},
      {"BOM alone", bom, 80, {{1, ""}, {-1, ""}}},
      {"BOM on line 2", "A\n" + bom + "B\n", 80, {{0, "A"}, {0, bom + "B"}, {-1, ""}}},
      {"BOM twice", bom + bom + "A\n", 80, {{0, bom + "A"}, {-1, ""}}},
      {"BOM cut short",
       "\xEF\xBB"
       "A\n",
       80,
       {{0,
         "\xEF\xBB"
         "A"},
        {-1, ""}}},
      {"BOM takes no room", bom + "ABCD\nEF\n", 5, {{0, "ABCD"}, {0, "EF"}, {-1, ""}}},
      {"no line end", "ABC", 80, {{1, "ABC"}, {-1, ""}}},
      {"Ctrl-Z", "ABC\n\x1AXYZ\n", 80, {{0, "ABC"}, {-1, ""}}},
      {"Ctrl-Z in a line", "AB\x1AXY\n", 80, {{1, "AB"}, {-1, ""}}},
      {"zero byte", std::string("A\0B\nC\n", 6), 80, {{0, "A"}, {0, "C"}, {-1, ""}}},
      {"empty file", "", 80, {{-1, ""}}},
      {"room - 1 exactly", "ABCD\nEF\n", 5, {{0, "ABCD"}, {0, "EF"}, {-1, ""}}},
      {"over-long line continued",
       "ABCDEFGHIJ\nK\n",
       5,
       {{1, "ABCD"}, {1, "EFGH"}, {0, "IJ"}, {0, "K"}, {-1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("f", c.contents);
    ASSERT_EQ(open("f", kRead), 0);
    EXPECT_EQ(lines(&FileBuffer::readTextLine, c.room), c.expected);
    // The stream stops on a Ctrl-Z and not behind it, so a further call meets it again. For
    // "ABC\n" followed by the mark the position stays 4; without a mark all bytes are used up, a
    // byte order mark included.
    EXPECT_EQ(s_.position, static_cast<std::int32_t>(c.contents.find('\x1A') == std::string::npos
                                                         ? c.contents.size()
                                                         : c.contents.find('\x1A')));
    EXPECT_EQ(s_.close(), 0);
  }
}

// Where no LF stands alone, readTextLine is readLine: the same lines, the
// same positions and the same transfers, at every place of the blocks.
TEST_F(Stream, ReadTextLineReadsCrLfAndCrFilesAsReadLineDoes) {
  std::string crlf;
  std::string cr;
  for (int i = 0; i < 200; ++i) {
    // The factor 7 lets the lengths jump about between 0 and 297, so line ends fall on changing
    // places in the blocks and some lines are too long even for room 257.
    const std::string line(static_cast<std::size_t>(i * 7 % 300), static_cast<char>('a' + i % 26));
    crlf += line + "\r\n";
    cr += line + "\r";
  }
  std::string full;  // a line that fills the room exactly at the end of the block
  for (int i = 0; i < 7; ++i)
    full += std::string(254, 'p') + "\r\n";
  full += std::string(256, 'q');
  // None of these files has an LF without a CR before it, which is the condition for both readers
  // to agree. The Ctrl-Z stands in a literal of its own because the a of "after" is a hex digit
  // and would be drawn into the escape.
  const std::string files[] = {
      crlf,
      cr,
      crlf.substr(0, 3000),
      crlf + "\x1A" + "after\r\n",
      std::string(2047, 'A') + "\r\nB\r\n",
      std::string(2047, 'A') + "\r",
      std::string(2047, 'A') + "\rB",
      full + "\r\nZ\r\n",
      full + "\rZ\r",
      full + "r\r\n",
      full,
  };
  for (const std::string& contents : files) {
    // Room 257 fits the 256-character line exactly, 81 and 17 cut many lines into pieces, and 4096
    // is larger than a block, so that a line may run on over a refill.
    for (std::uint16_t room : {257, 81, 17, 4096}) {
      SCOPED_TRACE(std::to_string(contents.size()) + " bytes, room " + std::to_string(room));
      dir_.write("f", contents);
      ASSERT_EQ(open("f", kRead), 0);
      faults_.reset_counts();
      const Lines byReadLine = lines(&FileBuffer::readLine, room);
      const std::int32_t position = s_.position;
      // Taken before close and counted from just after open, so the number covers the line reading
      // alone and can be compared with the second pass.
      const std::uint32_t reads = faults_.calls(Service::Read);
      EXPECT_EQ(s_.close(), 0);
      ASSERT_EQ(open("f", kRead), 0);
      faults_.reset_counts();
      EXPECT_EQ(lines(&FileBuffer::readTextLine, room), byReadLine);
      EXPECT_EQ(s_.position, position);
      // Equal read counts show that the extra rule for LF costs no additional refill, for example
      // when a line ends exactly at the end of a block.
      EXPECT_EQ(faults_.calls(Service::Read), reads);
      EXPECT_EQ(s_.close(), 0);
    }
  }
}

TEST_F(Stream, ReadTextLineEndsALineAtAnLfInTheNextBlock) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string line(2047, 'A');
  const std::string whole(2048, 'W');
  struct Case {
    const char* label;
    std::string contents;
    Lines expected;
  };
  // Line and an LF make 2048 bytes, while whole puts the LF at the start of the second block. A CR
  // takes one LF with it, even over the block end, and a second LF is then an empty line. The mark
  // counts in the block though it is not delivered: 3 + 2044 + 1 = 2048, and with 2045 characters
  // the LF moves to the next block.
  const Case cases[] = {
      {"LF ends the block", line + "\nNEXT\n", {{0, line}, {0, "NEXT"}, {-1, ""}}},
      {"LF begins the next block", whole + "\nNEXT\n", {{0, whole}, {0, "NEXT"}, {-1, ""}}},
      {"LF LF there", whole + "\n\nNEXT\n", {{0, whole}, {0, ""}, {0, "NEXT"}, {-1, ""}}},
      {"CR ends the block, LF next", line + "\r\nNEXT\n", {{0, line}, {0, "NEXT"}, {-1, ""}}},
      {"CR ends the block, LF LF next",
       line + "\r\n\nNEXT\n",
       {{0, line}, {0, ""}, {0, "NEXT"}, {-1, ""}}},
      {"CR ends the block, the data too", line + "\r", {{0, line}, {-1, ""}}},
      {"BOM, then LF at the block's end",
       bom + std::string(2044, 'B') + "\nC\n",
       {{0, std::string(2044, 'B')}, {0, "C"}, {-1, ""}}},
      {"BOM, then LF beginning the next block",
       bom + std::string(2045, 'B') + "\nC\n",
       {{0, std::string(2045, 'B')}, {0, "C"}, {-1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("f", c.contents);
    ASSERT_EQ(open("f", kRead), 0);
    EXPECT_EQ(lines(&FileBuffer::readTextLine, 4096), c.expected);
    EXPECT_EQ(s_.position, static_cast<std::int32_t>(c.contents.size()));
    EXPECT_EQ(s_.close(), 0);
  }
  // A failing read at the look-ahead after a CR still loses the line.
  dir_.write("f", line + "\r\n");
  ASSERT_EQ(open("f", kRead), 0);
  faults_.reset_counts();
  // The first read brings the 2047 characters and the CR. The second, which looks for the LF,
  // fails, and the result is -1 although the text of the line was already in the buffer.
  faults_.fail(Service::Read, 2, 5, 3);
  char dest[4096];
  EXPECT_EQ(s_.readTextLine(dest, 4096), -1);
}

TEST_F(Stream, ALineThatFillsTheRoomAtTheEndOfTheBufferIsCompleteWhenAnLfFollows) {
  // Seven lines of 255 characters and an LF fill 1792 bytes; the 256
  // characters after them end exactly at the end of the first block.
  std::string head;
  Lines expected;
  for (int i = 0; i < 7; ++i) {
    head += std::string(255, 'p') + "\n";
    expected.emplace_back(0, std::string(255, 'p'));
  }
  const std::string full(256, 'q');
  struct Case {
    const char* label;
    std::string after;
    Lines tail;
  };
  // The look into the next block must take exactly one line end with it: of two LFs the second
  // remains as an empty line, while CR LF goes as a whole. Without a line end there the result is
  // 1.
  const Case cases[] = {
      {"LF next", "\nZ\n", {{0, full}, {0, "Z"}, {-1, ""}}},
      {"LF LF next", "\n\nZ\n", {{0, full}, {0, ""}, {0, "Z"}, {-1, ""}}},
      {"CR LF next", "\r\nZ\n", {{0, full}, {0, "Z"}, {-1, ""}}},
      {"CR next", "\rZ\r", {{0, full}, {0, "Z"}, {-1, ""}}},
      {"more text next", "r\n", {{1, full}, {0, "r"}, {-1, ""}}},
      {"end of the data", "", {{1, full}, {-1, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("f", head + full + c.after);
    ASSERT_EQ(open("f", kRead), 0);
    Lines want = expected;
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(lines(&FileBuffer::readTextLine, 257), want);
    EXPECT_EQ(s_.close(), 0);
  }
}

TEST_F(Stream, ReadDeliversWhatThereIsAndAskingForNothingCallsNothing) {
  dir_.write("four", std::string("abcd"));
  ASSERT_EQ(open("four", kRead), 0);
  EXPECT_EQ(read(10), "abcd");
  // At its end a file of four bytes gives 0 bytes, which is no failure. A file of exactly 2048
  // bytes and an empty one give -1 below, where a new block is needed and brings nothing.
  EXPECT_EQ(read(10), "");
  faults_.reset_counts();
  // A count of 0 returns before the destination is used, so a null pointer is allowed with it, and
  // DOS is not called.
  EXPECT_EQ(s_.read(nullptr, 0), 0);
  EXPECT_EQ(faults_.calls(), 0u);
  EXPECT_EQ(s_.close(), 0);

  dir_.write("block", std::string(2048, 'b'));
  ASSERT_EQ(open("block", kRead), 0);
  EXPECT_EQ(read(2048), std::string(2048, 'b'));
  EXPECT_EQ(read(2048), "<-1>");
  EXPECT_EQ(s_.read(nullptr, 0), 0);
  EXPECT_EQ(s_.close(), 0);

  dir_.write("empty", std::string());
  ASSERT_EQ(open("empty", kRead), 0);
  EXPECT_EQ(read(1), "<-1>");
  EXPECT_EQ(s_.close(), 0);

  // The factor 7 is odd, so the bytes run through all 256 values, zero, CR, LF and Ctrl-Z among
  // them, and read must pass each of them on unchanged. The first request takes eight whole
  // blocks, the second gets the remaining 3616 bytes.
  std::string big;
  for (int i = 0; i < 20000; ++i)
    big.push_back(static_cast<char>(i * 7));
  dir_.write("big", big);
  ASSERT_EQ(open("big", kRead), 0);
  EXPECT_EQ(read(16384), big.substr(0, 16384));
  EXPECT_EQ(read(16384), big.substr(16384));
}

TEST_F(Stream, AFailedReadFailsTheWholeRequest) {
  dir_.write("f", std::string(3000, 'r'));
  ASSERT_EQ(open("f", kRead), 0);
  faults_.reset_counts();
  faults_.fail(Service::Read, 2, 5, 3);
  // The first block has already supplied 2048 of the 2500 bytes when the second read fails. The
  // answer is still -1 and not the short count, so a caller can't take it for the end of the file.
  EXPECT_EQ(read(2500), "<-1>");
}

TEST_F(Stream, WritesReachTheFileAFullBufferAtATime) {
  ASSERT_EQ(open("out", kCreate), 0);
  faults_.reset_counts();
  std::string expected;
  for (int i = 0; i < 6; ++i) {
    std::string record(400, static_cast<char>('0' + i));
    EXPECT_EQ(s_.write(record.data(), 400), 0);
    expected += record;
    // Five records make 2000 bytes and fit the buffer of 2048. The sixth fills it with its first
    // 48 bytes, which causes one write of 2048 and leaves 352 bytes for close to write.
    EXPECT_EQ(faults_.calls(Service::Write), i < 5 ? 0u : 1u) << "after write " << i + 1;
  }
  if (kSeesHeldFiles) {
    EXPECT_EQ(dir_.read("out"), expected.substr(0, 2048));
  }
  EXPECT_EQ(s_.count, 352);
  EXPECT_EQ(s_.close(), 0);
  EXPECT_EQ(faults_.calls(Service::Write), 2u);
  EXPECT_EQ(dir_.read("out"), expected);
}

TEST_F(Stream, AFailedWriteKeepsTheBufferForCloseWhichStillCloses) {
  ASSERT_EQ(open("out", kCreate), 0);
  // The fault lasts, so the attempt that close makes fails as well. 3000 bytes don't fit the
  // buffer, which is why write itself meets the fault.
  faults_.fail(Service::Write, 1, 5, 3, Repeat::FromThenOn);
  std::string bytes(3000, 'w');
  EXPECT_EQ(s_.write(bytes.data(), 3000), -1);
  EXPECT_NE(s_.flags & FileBuffer::FLAG_DIRTY, 0);
  faults_.reset_counts();
  // The failed write shows in the result, yet close tries it just once, gives the DOS handle back
  // and clears its own. Otherwise the handle would be lost to the program.
  EXPECT_EQ(s_.close(), -1);
  EXPECT_EQ(faults_.calls(Service::Write), 1u);
  EXPECT_EQ(faults_.calls(Service::Close), 1u);
  EXPECT_EQ(s_.handle, 0);
}

TEST_F(Stream, AWriteAfterReadingLinesLandsAfterTheLastLineEnd) {
  dir_.write("f", std::string("L1\r\nL2\r\nL3\r\n"));
  ASSERT_EQ(open("f", kReadWrite), 0);
  char line[80];
  EXPECT_EQ(s_.readLine(line, 80), 0);
  EXPECT_EQ(s_.readLine(line, 80), 0);
  // The first readLine has drawn the whole 12-byte file into the buffer, so the DOS file pointer
  // is at 12 while the stream is at 8. The write must go by the stream's position, where XX
  // replaces L3.
  EXPECT_EQ(s_.write("XX", 2), 0);
  EXPECT_EQ(s_.close(), 0);
  EXPECT_EQ(dir_.read("f"), "L1\r\nL2\r\nXX\r\n");
}

TEST_F(Stream, SeeksAmongTheBufferedBytesCallNothing) {
  std::string contents;
  for (int i = 0; i < 100; ++i)
    contents.push_back(static_cast<char>(' ' + i % 90));
  dir_.write("f", contents);
  ASSERT_EQ(open("f", kRead), 0);
  EXPECT_EQ(read(10), contents.substr(0, 10));
  faults_.reset_counts();
  EXPECT_EQ(s_.seek(50, SEEK_FROM_START), 50);
  EXPECT_EQ(s_.seek(-20, SEEK_FROM_CURRENT), 30);
  EXPECT_EQ(s_.seek(0, SEEK_FROM_CURRENT), 30);
  EXPECT_EQ(read(5), contents.substr(30, 5));
  EXPECT_EQ(s_.seek(0, SEEK_FROM_START), 0);
  // Offset 100 is just behind the last buffered byte and still counts as inside the buffer. An
  // origin that doesn't exist, as in the next seek, gives 0 and calls nothing either.
  EXPECT_EQ(s_.seek(100, SEEK_FROM_START), 100);
  EXPECT_EQ(s_.seek(7, 3), 0);
  EXPECT_EQ(faults_.calls(), 0u);
  EXPECT_EQ(s_.seek(200, SEEK_FROM_START), 200);
  // An offset from the end goes to DOS even though byte 90 had been in the buffer before. Together
  // with the seek to 200, which lies beyond the 100 bytes and is allowed, that makes two calls.
  EXPECT_EQ(s_.seek(-10, SEEK_FROM_END), 90);
  EXPECT_EQ(faults_.calls(Service::Seek), 2u);
  EXPECT_EQ(read(20), contents.substr(90));
}

TEST_F(Stream, SeekingOutOfAWrittenBufferWritesItFirst) {
  ASSERT_EQ(open("f", kCreate), 0);
  EXPECT_EQ(s_.write("abcdef", 6), 0);
  EXPECT_EQ(s_.seek(2, SEEK_FROM_START), 2);  // still among the bytes written
  // The seek back to 2 stayed in the buffer, so XY replaces cd there and the file is still empty.
  // The seek to 10 leaves the six bytes and has to write them out first, or they would be lost.
  EXPECT_EQ(s_.write("XY", 2), 0);
  EXPECT_EQ(dir_.read("f"), "");
  EXPECT_EQ(s_.seek(10, SEEK_FROM_START), 10);
  if (kSeesHeldFiles) {
    EXPECT_EQ(dir_.read("f"), "abXYef");
  }
  EXPECT_EQ(s_.write("Z", 1), 0);
  EXPECT_EQ(s_.close(), 0);
  // Bytes 6 to 9 were never written and read as zeros. The explicit length of 11 is needed because
  // the expected text contains them.
  EXPECT_EQ(dir_.read("f"), std::string("abXYef\0\0\0\0Z", 11));
}

TEST_F(Stream, TruncateRewindAndFlush) {
  dir_.write("f", std::string("abcdefgh"));
  ASSERT_EQ(open("f", kReadWrite), 0);
  EXPECT_EQ(read(3), "abc");
  // A size of -1 means the current position. That is the stream's 3, not the place of the DOS file
  // pointer, which the refill has moved to the end of the eight bytes.
  EXPECT_EQ(s_.truncate(-1), 0);
  EXPECT_EQ(dir_.read("f"), "abc");
  EXPECT_EQ(s_.write("XY", 2), 0);
  // The value 99 is planted to show that rewind clears the last error. Rewind also writes out the
  // pending XY before it goes back to 0, as the file's contents show.
  last_error.code = 99;
  s_.rewind();
  EXPECT_EQ(last_error.code, 0);
  EXPECT_EQ(s_.position, 0);
  EXPECT_EQ(dir_.read("f"), "abcXY");
  EXPECT_EQ(read(10), "abcXY");
  EXPECT_EQ(s_.truncate(2), 0);
  EXPECT_EQ(dir_.read("f"), "ab");
  // The position was 5 when the file was cut to 2 bytes. The c lands at offset 2, so truncate has
  // moved the stream to the new end and no gap arises.
  EXPECT_EQ(s_.write("c", 1), 0);
  EXPECT_EQ(s_.flush(), 0);
  EXPECT_EQ(dir_.read("f"), "abc");
}

TEST_F(Stream, CloseTwiceAndAClosedStreamDoNothing) {
  dir_.write("f", std::string("x"));
  ASSERT_EQ(open("f", kRead), 0);
  EXPECT_EQ(s_.close(), 0);
  EXPECT_EQ(s_.close(), -1);
  char c[4];
  EXPECT_EQ(s_.readLine(c, 4), -1);
  EXPECT_EQ(s_.read(c, 4), -1);
  EXPECT_EQ(s_.write("x", 1), -1);
  EXPECT_EQ(s_.flush(), -1);
  EXPECT_EQ(s_.seek(0, SEEK_FROM_START), -1);
  EXPECT_EQ(s_.setBufferSize(64), -1);
  EXPECT_EQ(faults_.calls(Service::Close), 1u);

  // Another stream's buffer in the registry entry keeps close away.
  ASSERT_EQ(open("f", kRead), 0);
  // Kept so that the entry can be put back: as long as it names a different buffer, close returns
  // -1 and leaves the stream open, and the close after the repair still works.
  std::uint8_t* own = bufferRegistry[s_.handle];
  EXPECT_EQ(own, s_.data);
  std::uint8_t other = 0;
  bufferRegistry[s_.handle] = &other;
  EXPECT_EQ(s_.close(), -1);
  bufferRegistry[s_.handle] = own;
  EXPECT_EQ(s_.close(), 0);
  EXPECT_EQ(bufferRegistry[5], nullptr);
}

TEST_F(Stream, OpenByTheModeWord) {
  EXPECT_EQ(open("missing", kRead), -1);
  // A file that can't be opened leaves -1 here, unlike the 0 of a closed stream. A missing file is
  // also no case for the retry policy, so no waits are recorded.
  EXPECT_EQ(s_.handle, -1);
  EXPECT_FALSE(dir_.exists("missing"));
  EXPECT_EQ(open("missing", OPEN_WRITE | OPEN_MUSTEXIST), -1);
  EXPECT_FALSE(dir_.exists("missing"));
  EXPECT_TRUE(faults_.waits().empty());

  ASSERT_EQ(open("made", OPEN_WRITE), 0);  // writing to a missing file creates it
  EXPECT_TRUE(dir_.exists("made"));
  EXPECT_EQ(s_.capacity, 2048);
  // The flags begin as the mode word alone; the dirty bit joins them when something is written.
  EXPECT_EQ(s_.flags, OPEN_WRITE);
  EXPECT_EQ(s_.close(), 0);

  dir_.write("f", std::string("old"));
  ASSERT_EQ(open("F", OPEN_WRITE | OPEN_CREATE), 0);
  EXPECT_EQ(dir_.read("f"), "");
  EXPECT_EQ(s_.close(), 0);

  dir_.write("log", std::string("one\r\n\x1A"));
  ASSERT_EQ(open("log", OPEN_READWRITE | OPEN_APPEND), 0);
  // The mark at offset 5 is cut off on opening, so the new line follows the old one directly. Left
  // in place, it would end the file for readLine before the new line.
  EXPECT_EQ(s_.position, 5);
  EXPECT_EQ(s_.writeString("two\r\n"), 0);
  EXPECT_EQ(s_.writeString(""), 0);
  EXPECT_EQ(s_.close(), 0);
  EXPECT_EQ(dir_.read("log"), "one\r\ntwo\r\n");
  // Through a write-only handle DOS reads nothing, so no mark is looked for.
  dir_.write("log2", std::string("one\x1A"));
  ASSERT_EQ(open("log2", OPEN_WRITE | OPEN_APPEND), 0);
  EXPECT_EQ(s_.position, 4);
  EXPECT_EQ(s_.close(), 0);
  EXPECT_EQ(dir_.read("log2"), "one\x1A");

  // The sharing bits reach DOS: a deny-all stream keeps the next one out.
  ASSERT_EQ(open("log", OPEN_READ | OPEN_DENYALL), 0);
  FileBuffer second;
  EXPECT_EQ(second.open(at("log").c_str(), kRead), -1);
  EXPECT_EQ(last_error.code, 32);
  // The open is tried sixteen times with a quarter second after each failure and one extra second:
  // 16 * 25 + 100 = 500 hundredths.
  EXPECT_EQ(faults_.waited_hundredths(), 500u);
}

TEST_F(Stream, BuffersShrinkWhenMemoryIsShort) {
  dir_.write("f", std::string(600, 'm'));
  // The size is halved until a block is granted: 2048 and 1024 are refused at this limit, 512
  // fits. The 600 bytes then take two fills of the smaller buffer.
  set_block_limit(1000);
  ASSERT_EQ(open("f", kRead), 0);
  EXPECT_EQ(s_.capacity, 512);
  EXPECT_EQ(bufferRegistry[s_.handle], s_.data);
  EXPECT_EQ(read(600), std::string(600, 'm'));
  EXPECT_EQ(s_.close(), 0);

  // Even 64 bytes are refused now, and open doesn't go on to 32. The file was already open by
  // then, so it has to be closed again, and the stream ends with handle 0 and no buffer.
  set_block_limit(63);
  faults_.reset_counts();
  EXPECT_EQ(open("f", kRead), -1);
  EXPECT_EQ(last_error.code, 41);
  EXPECT_EQ(faults_.calls(Service::Close), 1u);
  EXPECT_EQ(s_.handle, 0);
  EXPECT_EQ(s_.data, nullptr);
}

TEST_F(Stream, SetBufferSizeWritesOutHalvesAndGivesUpBelowSixteen) {
  ASSERT_EQ(open("f", kCreate), 0);
  EXPECT_EQ(s_.write("0123456789", 10), 0);
  set_block_limit(300);
  // The ten pending bytes go to the file before the buffer is exchanged, since they would vanish
  // with the old one. From 4096 the size is halved four times to reach 256, the first that fits
  // under 300.
  EXPECT_EQ(s_.setBufferSize(4096), 0);
  EXPECT_EQ(s_.capacity, 256);
  EXPECT_EQ(bufferRegistry[s_.handle], s_.data);
  if (kSeesHeldFiles) {
    EXPECT_EQ(dir_.read("f"), "0123456789");
  }
  EXPECT_EQ(s_.setBufferSize(256), 0);
  EXPECT_EQ(s_.setBufferSize(0), -1);

  // Saved because giving up sets the stream's handle to 0, and the checks below need the number to
  // find the entries in both tables.
  std::int16_t handle = s_.handle;
  set_block_limit(10);
  // The sizes 100, 50 and 25 are refused, and the next half, 12, is below sixteen. Unlike the
  // refused size 0 above, this closes the stream and clears its registry entry and its name.
  EXPECT_EQ(s_.setBufferSize(100), -1);
  EXPECT_EQ(last_error.code, 41);
  EXPECT_EQ(s_.handle, 0);
  EXPECT_EQ(bufferRegistry[handle], nullptr);
  EXPECT_EQ(handle_names[handle][0], 0);
}

}  // namespace
