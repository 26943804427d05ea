// The file classes on real files.
#include "dosclass/file_object.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dosclass/memory.h"
#include "support/host_files.h"
#include "support/layer_fixture.h"

namespace {

using dos::Repeat;
using dos::Service;
using Lines = std::vector<std::pair<int, std::string>>;

// These three are the 16-bit modes passed to BufferedFile; the last digit carries the access and
// create bits and the digit before it the sharing, so 0x0019 is write (1) plus create (8) with
// deny all (0x10).
constexpr std::uint16_t kRead = OPEN_READ | OPEN_DENYNONE;                  // 0x0040
constexpr std::uint16_t kCreate = OPEN_WRITE | OPEN_CREATE | OPEN_DENYALL;  // 0x0019
constexpr std::uint16_t kReadWrite = OPEN_READWRITE | OPEN_DENYNONE;        // 0x0042
// Same value as kReadWrite but one byte wide; opened() picks between the two by class.
constexpr std::uint8_t kDosReadWrite = 0x42;                                // for DirectFile

// Fixture that hands out either class behind a FileObject pointer, so one test body can run over
// both and compare them against the same expectations.
class Files : public LayerTest {
 protected:
  void TearDown() override {
    // The block limit outlives the test that lowers it (to 0 or 4 below), so it is lifted here, or
    // the next test would run under it.
    set_block_limit(SIZE_MAX);
    LayerTest::TearDown();
  }
  // A file object of either class opened on `name` for reading and writing.
  std::unique_ptr<FileObject> opened(bool buffered, const std::string& name) {
    std::unique_ptr<FileObject> f;
    if (buffered) {
      f = std::make_unique<BufferedFile>();
    } else {
      f = std::make_unique<DirectFile>();
    }
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failed open the caller still gets the object, closed.
    EXPECT_EQ(f->open(at(name).c_str(), buffered ? kReadWrite : kDosReadWrite), 0);
    return f;
  }
  // Calls one reader until it gives -1 and keeps each result with its text. The final -1 is kept
  // too, with an empty text, so expected lists end in {-1, ""} and show that nothing came after.
  static Lines readAll(FileObject& f, std::int16_t (FileObject::*reader)(char*, std::uint16_t),
                       std::uint16_t room) {
    Lines out;
    // Filled with something other than NUL, so the text taken below ends where the reader put its
    // terminator and not at a zero that was there before.
    std::vector<char> dest(room, '#');
    // The bound ends the loop for a reader that would never report the end.
    for (int i = 0; i < 100; ++i) {
      int r = (f.*reader)(dest.data(), room);
      out.emplace_back(r, r == -1 ? std::string() : std::string(dest.data()));
      if (r == -1) break;
    }
    return out;
  }
  // Gives the bytes that arrived as a string cut to the returned count. A failure becomes "<-1>",
  // which keeps it apart from the empty string of a read at the end.
  static std::string read(FileObject& f, std::uint16_t count) {
    std::string bytes(count, '\0');
    std::int32_t n = f.read(bytes.data(), count);
    if (n < 0) return "<-1>";
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
  }
};

// Follows one sequence throughout: construct without a name, setName, closeIfOpen, open. The file
// is written by one object and read back by another.
TEST_F(Files, TheConvertersUse) {
  const std::string dest = at("DROVANE.USR");
  {
    BufferedFile out(nullptr);
    out.setName(dest.c_str());
    // Nothing is open yet; the call has to be harmless on a fresh object.
    out.closeIfOpen();
    ASSERT_EQ(out.open(out.name, 0x0019), 0);
    EXPECT_TRUE(out.isOpen());
    for (int i = 0; i < 3; ++i) {
      // Three records of 400 bytes filled with A, B and C, so 1200 bytes in all, and the record at
      // offset 800 is the one of Cs.
      std::string record(400, static_cast<char>('A' + i));
      EXPECT_EQ(out.write(record.data(), 400), 0);
    }
    EXPECT_EQ(out.close(), 0);
    EXPECT_FALSE(out.isOpen());
  }
  EXPECT_TRUE(private_to_owner(dest));

  BufferedFile in(nullptr);
  in.setName("drovane.usr");
  in.closeIfOpen();
  {
    // The name is relative, so the directory has to be current while the file is opened.
    // Afterwards the handle is enough and the scope can end.
    ScopedWorkingDirectory here(dir_.path());
    ASSERT_EQ(in.open("drovane.usr", 0x0040), 0);  // found without regard to case
  }
  EXPECT_EQ(in.size(), 1200);
  std::vector<char> buffer(16384);
  // Asking for more than there is gives the count that was there, not a failure.
  EXPECT_EQ(in.read(buffer.data(), 16384), 1200);
  EXPECT_EQ(std::string(buffer.data() + 800, 400), std::string(400, 'C'));
  EXPECT_EQ(in.read(buffer.data(), 0), 0);

  dir_.write("WC40.DES", std::string("HEADER\r\nFHDR=1\r\n"));
  BufferedFile des(nullptr);
  des.setName(at("WC40.DES").c_str());
  des.closeIfOpen();
  ASSERT_EQ(des.open(des.name, 0x0040), 0);
  // The reader drops the CR LF, and the end of the file is a separate -1 after the last line.
  EXPECT_EQ(readAll(des, &FileObject::readLine, 257),
            (Lines{{0, "HEADER"}, {0, "FHDR=1"}, {-1, ""}}));
}

TEST_F(Files, AMissingFileFailsAtOnceAndLeavesTheObjectClosed) {
  BufferedFile f(nullptr);
  EXPECT_FALSE(f.isOpen());
  // Plain open, not openRetry: DOS error 2 (file not found) comes back without a wait, and the
  // attempt leaves no file behind.
  EXPECT_NE(f.open(at("WCSEC.DES").c_str(), kRead), 0);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(last_error.code, 2);
  EXPECT_TRUE(faults_.waits().empty());
  EXPECT_FALSE(dir_.exists("WCSEC.DES"));
  // Closing what is not open counts as success.
  EXPECT_EQ(f.closeIfOpen(), 0);

  // Another program holding the destination keeps it from being created.
  dir_.write("held", std::string("x"));
  BufferedFile holder(at("held").c_str());
  // Reading is all the holder does; it is the deny-all share that makes the create below fail with
  // 32, a sharing violation.
  ASSERT_EQ(holder.open(holder.name, OPEN_READ | OPEN_DENYALL), 0);
  EXPECT_NE(f.open(at("held").c_str(), kCreate), 0);
  EXPECT_EQ(last_error.code, 32);
  EXPECT_EQ(holder.close(), 0);
  // The refusal has to come before the file is cut, so the old contents are still there.
  EXPECT_EQ(dir_.read("held"), "x");
}

TEST_F(Files, NamesAndClosing) {
  dir_.write("f", std::string("abc"));
  BufferedFile f(at("f").c_str());
  EXPECT_STREQ(f.name, at("f").c_str());
  ASSERT_EQ(f.open(f.name, kRead), 0);
  // Counts from here, so the one Close below is the one setName makes.
  faults_.reset_counts();
  f.setName(nullptr);  // closes first
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(faults_.calls(Service::Close), 1u);
  EXPECT_STREQ(f.name, "");

  std::string longName(300, 'n');
  f.setName(longName.c_str());
  // A name is kept up to 256 characters and cut there without an error.
  EXPECT_EQ(std::string(f.name), longName.substr(0, 256));

  // The path opened need not be the stored name, which at this point is the run of n's.
  ASSERT_EQ(f.open(at("f").c_str(), kRead), 0);
  // Gives the object's own name array for the caller to fill, and closes the file first, as
  // setName does.
  char* name = f.nameBuffer();
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(name, f.name);

  {
    BufferedFile out(nullptr);
    ASSERT_EQ(out.open(at("out").c_str(), kCreate), 0);
    EXPECT_EQ(out.writeString("kept"), 0);
  }  // destruction closes and writes the buffer out
  EXPECT_EQ(dir_.read("out"), "kept");
}

// size() has to put the position back: after 10 bytes are read, the next 5 come from offset 10 in
// both classes.
TEST_F(Files, SizeLeavesThePosition) {
  std::string contents;
  for (int i = 0; i < 100; ++i)
    contents.push_back(static_cast<char>('0' + i % 10));
  dir_.write("f", contents);
  for (bool buffered : {true, false}) {
    SCOPED_TRACE(buffered ? "buffered" : "direct");
    auto f = opened(buffered, "f");
    EXPECT_EQ(read(*f, 10), contents.substr(0, 10));
    EXPECT_EQ(f->size(), 100);
    EXPECT_EQ(read(*f, 5), contents.substr(10, 5));
  }
  // A length beyond signed 32 bits is a failure.
  dir_.write("big", std::string());
  // 3 << 30 is 3221225472, above the signed 32-bit limit of 2147483647. The length is set
  // directly, so the test need not write that much.
  std::filesystem::resize_file(at("big"), 3ULL << 30);
  BufferedFile big(nullptr);
  ASSERT_EQ(big.open(at("big").c_str(), kRead), 0);
  EXPECT_EQ(big.size(), -1);

  BufferedFile out(nullptr);
  ASSERT_EQ(out.open(at("out").c_str(), kCreate), 0);
  EXPECT_EQ(out.write("0123456789", 10), 0);
  EXPECT_EQ(out.size(), 10);  // what the buffer held counts
  // Lands after the first ten bytes, which shows that size() left the writing position at the end
  // too.
  EXPECT_EQ(out.write("ab", 2), 0);
  EXPECT_EQ(out.close(), 0);
  EXPECT_EQ(dir_.read("out"), "0123456789ab");
}

TEST_F(Files, TheBaseLineReadersReadABlockAndSeekBack) {
  // One file, the reader to run over it, the room it is given, and the results wanted up to the
  // -1.
  struct Case {
    const char* label;
    std::string contents;
    std::int16_t (FileObject::*reader)(char*, std::uint16_t);
    std::uint16_t room;
    Lines expected;
    bool buffered_too;  // BufferedFile has its own readLine and readLineLf
  };
  // A result of 0 is a whole text and 1 a text cut to fit, with the rest left for the next call.
  // The room includes the terminator: with room 4, "abcdef" comes as "abc" with 1, then "def" with
  // 0. A line of exactly room - 1 characters is whole, so "ABCD" in room 5 gives 0. Contents with
  // a NUL inside pass their length, or the string would stop at it.
  const Case cases[] = {
      {"readString over NUL bytes",
       std::string("abc\0def", 7),
       &FileObject::readString,
       80,
       {{0, "abc"}, {0, "def"}, {-1, ""}},
       true},
      {"readString cut at the room",
       std::string("abcdef\0g", 8),
       &FileObject::readString,
       4,
       {{1, "abc"}, {0, "def"}, {0, "g"}, {-1, ""}},
       true},
      {"CR LF lines",
       "AB\r\nCD",
       &FileObject::readLine,
       80,
       {{0, "AB"}, {0, "CD"}, {-1, ""}},
       false},
      {"room - 1 exactly",
       "ABCD\r\nE\r\n",
       &FileObject::readLine,
       5,
       {{0, "ABCD"}, {0, "E"}, {-1, ""}},
       false},
      {"over-long line",
       "ABCDEFG\r\n",
       &FileObject::readLine,
       5,
       {{1, "ABCD"}, {0, "EFG"}, {-1, ""}},
       false},
      {"LF lines",
       "AB\nCD\n",
       &FileObject::readLineLf,
       80,
       {{0, "AB"}, {0, "CD"}, {-1, ""}},
       false},
  };
  for (const Case& c : cases) {
    for (bool buffered : {false, true}) {
      if (buffered && !c.buffered_too) continue;
      SCOPED_TRACE(std::string(c.label) + (buffered ? " (buffered)" : " (direct)"));
      dir_.write("f", c.contents);
      auto f = opened(buffered, "f");
      EXPECT_EQ(readAll(*f, c.reader, c.room), c.expected);
    }
  }
  dir_.write("f", std::string("line\r\n"));
  auto f = opened(false, "f");
  // With the limit at 0 readLine fails, and it has to do so before it touches the caller's text.
  set_block_limit(0);
  char dest[8] = "keep";
  EXPECT_EQ(f->readLine(dest, 8), -1);
  EXPECT_STREQ(dest, "keep");
}

// The position is checked as well as the bytes after it. In the first case 127 a's and the X put
// it at 128, which is 132 bytes less the 4 of "rest".
TEST_F(Files, SkipPastStopsJustAfterTheByteOrAtTheEnd) {
  struct Case {
    const char* label;
    std::string contents;
    std::string rest;
  };
  const Case cases[] = {
      {"last byte of a block", std::string(127, 'a') + "X" + "rest", "rest"},
      {"in a short last block", std::string(200, 'a') + "X" + "zz", "zz"},
      {"first byte", "Xyz", "yz"},
      {"not there", "abc", ""},
      {"not in a buffer-sized file", std::string(2048, 'a'), ""},
  };
  for (const Case& c : cases) {
    for (bool buffered : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (buffered ? " (buffered)" : " (direct)"));
      dir_.write("f", c.contents);
      auto f = opened(buffered, "f");
      // The result is 0 whether or not the byte is found; when it is missing, the position is at
      // the end of the file.
      EXPECT_EQ(f->skipPast('X'), 0);
      // A move of 0 from the current place changes nothing and reports the position.
      EXPECT_EQ(f->seek(0, SEEK_FROM_CURRENT),
                static_cast<std::int32_t>(c.contents.size() - c.rest.size()));
      if (!c.rest.empty()) {
        EXPECT_EQ(read(*f, 100), c.rest);
      }
    }
  }
}

TEST_F(Files, WritingTexts) {
  BufferedFile f(nullptr);
  ASSERT_EQ(f.open(at("out").c_str(), kCreate), 0);
  EXPECT_EQ(f.writeStrings("a", "b", nullptr), 0);
  // The list ends at a null, but a null in first place is passed over: the "c" after it does reach
  // the file.
  EXPECT_EQ(f.writeStrings(nullptr, "c", nullptr), 0);
  EXPECT_EQ(f.writeFormatted("%d-%s\r\n", 42, "x"), 0);
  EXPECT_EQ(f.writeRepeated('=', 5), 0);
  // Formatted text is cut at 1024 characters, and the result is still 0.
  EXPECT_EQ(f.writeFormatted("%s", std::string(2000, 'L').c_str()), 0);
  set_block_limit(4);
  // Five characters exceed the limit of 4, so the call fails and no dash appears in the file.
  EXPECT_EQ(f.writeRepeated('-', 5), -1);
  EXPECT_EQ(f.close(), 0);
  // The file is closed by now, so writing fails.
  EXPECT_EQ(f.writeStrings("a", "b", nullptr), -1);
  EXPECT_EQ(dir_.read("out"), "abc42-x\r\n=====" + std::string(1024, 'L'));

  DirectFile d;
  ASSERT_EQ(d.create(at("direct").c_str(), kDosReadWrite, 0), 0);
  // The limit of 4 still holds here; the repeat of 3 below stays under it. writeStrings gives 0
  // for success in this class too, unlike writeRepeated.
  EXPECT_EQ(d.writeStrings("one ", "two", nullptr), 0);
  EXPECT_EQ(d.writeRepeated('!', 3), 3);  // a direct write gives the bytes written
  EXPECT_EQ(d.close(), 0);
  EXPECT_EQ(dir_.read("direct"), "one two!!!");
}

TEST_F(Files, ScanLineParsesOneLine) {
  dir_.write("f", std::string("17 abc\r\n"));
  BufferedFile f(nullptr);
  ASSERT_EQ(f.open(at("f").c_str(), kRead), 0);
  int n = 0;
  char word[16] = "";
  // The result is 0 for a line that was read, not the number of fields converted as with sscanf;
  // at the end of the file it is -1.
  EXPECT_EQ(f.scanLine("%d %15s", &n, word), 0);
  EXPECT_EQ(n, 17);
  EXPECT_STREQ(word, "abc");
  EXPECT_EQ(f.scanLine("%d", &n), -1);
}

// commit() passes straight to DOS: one Commit, no Write, and the three bytes stay in the buffer
// until flush(). Code that wants them on disk has to flush first.
TEST_F(Files, CommitDoesNotWriteTheBuffer) {
  BufferedFile f(nullptr);
  ASSERT_EQ(f.open(at("out").c_str(), kCreate), 0);
  EXPECT_EQ(f.write("abc", 3), 0);
  faults_.reset_counts();
  EXPECT_EQ(f.commit(), 0);
  EXPECT_EQ(faults_.calls(Service::Commit), 1u);
  EXPECT_EQ(faults_.calls(Service::Write), 0u);
  EXPECT_EQ(dir_.read("out"), "");
  EXPECT_EQ(f.flush(), 0);
  // f still has the file open with deny all, so reading it back depends on the host.
  if (kSeesHeldFiles) {
    EXPECT_EQ(dir_.read("out"), "abc");
  }
}

TEST_F(Files, AttachAndDuplicateShareTheDosFile) {
  dir_.write("f", std::string("0123456789"));
  BufferedFile a(nullptr);
  BufferedFile b(nullptr);
  ASSERT_EQ(a.open(at("f").c_str(), kRead), 0);
  // The copy gets its own handle and its own buffer but the same recorded path, and it stays
  // usable after the first object is closed.
  ASSERT_EQ(b.attach(a), 0);
  EXPECT_NE(b.stream().handle, a.stream().handle);
  EXPECT_NE(b.stream().data, a.stream().data);
  EXPECT_STREQ(handle_names[b.stream().handle], handle_names[a.stream().handle]);
  EXPECT_EQ(read(b, 4), "0123");
  EXPECT_EQ(a.close(), 0);
  EXPECT_TRUE(b.isOpen());

  DirectFile c;
  DirectFile d;
  ASSERT_EQ(c.open(at("f").c_str(), 0x40), 0);
  // Duplicated handles share the position: c takes bytes 0 to 3, d goes on with 4 to 6, and after
  // c is closed d still reads 7 to 9.
  ASSERT_EQ(d.duplicate(c), 0);
  EXPECT_EQ(read(c, 4), "0123");
  EXPECT_EQ(read(d, 3), "456");  // one file pointer between them
  EXPECT_EQ(c.close(), 0);
  EXPECT_EQ(read(d, 3), "789");
}

TEST_F(Files, RegionLocksThroughEitherClass) {
  dir_.write("f", std::string(20, 'x'));
  for (bool buffered : {true, false}) {
    SCOPED_TRACE(buffered ? "buffered" : "direct");
    auto owner = opened(buffered, "f");
    // The other object is of the other class, so over the two rounds each class is once the owner
    // and once refused.
    auto other = opened(!buffered, "f");
    EXPECT_EQ(owner->lock(0, 10), 0);
    // Bytes 5 to 9 lie inside the locked 0 to 9.
    EXPECT_EQ(other->lock(5, 5), -1);
    faults_.clear_waits();
    EXPECT_EQ(other->lockRetry(5, 5), -1);
    EXPECT_EQ(faults_.waited_hundredths(), 500u);
    // A lock is released by the same offset and length it was set with; a part of it is refused
    // and the lock stays whole.
    EXPECT_EQ(owner->unlock(0, 5), -1);
    EXPECT_EQ(owner->unlock(0, 10), 0);
    EXPECT_EQ(other->lockRetry(5, 5), 0);
    EXPECT_EQ(other->unlock(5, 5), 0);
  }
}

TEST_F(Files, EveryBufferedOperationOnItsMainPath) {
  BufferedFile f(nullptr);
  ASSERT_EQ(f.create(at("b").c_str(), OPEN_READWRITE, dos::ATTR_READONLY), 0);
  // The retrying write gives 0 for success, while readRetry below gives the number of bytes.
  EXPECT_EQ(f.writeRetry("hello", 5), 0);
  EXPECT_EQ(f.flush(), 0);
  EXPECT_EQ(f.setBufferSize(128), 0);
  EXPECT_EQ(f.stream().capacity, 128);
  EXPECT_EQ(f.rewind(), 0);
  char buffer[8] = {};
  EXPECT_EQ(f.readRetry(buffer, 5), 5);
  EXPECT_EQ(f.seek(1, SEEK_FROM_START), 1);
  // A length of -1 cuts at the current position, here 1, which leaves "h" of "hello".
  EXPECT_EQ(f.truncate(-1), 0);
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(dir_.read("b"), "h");

  ASSERT_EQ(f.createRetry(at("b").c_str(), OPEN_WRITE, dos::ATTR_READONLY), 0);
  EXPECT_EQ(f.close(), 0);  // the attributes are not used: the file stays writable
  dir_.write("b", std::string("log\x1A"));
  // Opening to append cuts the Ctrl-Z at the end, so "+" follows "log" directly. The second round
  // finds no mark and adds another "+".
  ASSERT_EQ(f.openAppend(at("b").c_str(), OPEN_READWRITE), 0);
  EXPECT_EQ(f.writeString("+"), 0);
  EXPECT_EQ(f.close(), 0);
  ASSERT_EQ(f.openAppendRetry(at("b").c_str(), OPEN_READWRITE), 0);
  EXPECT_EQ(f.writeString("+"), 0);
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(dir_.read("b"), "log++");
  ASSERT_EQ(f.openRetry(at("b").c_str(), kRead), 0);
  // The five characters fit in the room of 8; the result is 1 because the file ends without an LF.
  EXPECT_EQ(f.readLineLf(buffer, 8), 1);
  EXPECT_STREQ(buffer, "log++");
}

TEST_F(Files, EveryDirectOperationOnItsMainPath) {
  DirectFile f;
  EXPECT_FALSE(f.isOpen());
  ASSERT_EQ(f.create(at("d").c_str(), kDosReadWrite, 0), 0);
  EXPECT_TRUE(f.isOpen());
  EXPECT_EQ(f.write("hello", 5), 5);
  // Success is 0 here, where the plain write above gives its count.
  EXPECT_EQ(f.writeRetry(" world", 6), 0);
  EXPECT_EQ(f.writeString("!"), 0);
  EXPECT_EQ(dir_.read("d"), "hello world!");  // nothing is held back
  EXPECT_EQ(f.commit(), 0);
  // This class holds nothing back, so flush and setBufferSize merely have to succeed.
  EXPECT_EQ(f.flush(), 0);
  EXPECT_EQ(f.setBufferSize(64), 0);
  EXPECT_EQ(f.size(), 12);
  EXPECT_EQ(f.rewind(), 0);
  char buffer[16] = {};
  EXPECT_EQ(f.read(buffer, 5), 5);
  // Five of the 12 bytes are read, so 7 are left; a short read at the end is a count and not a
  // failure.
  EXPECT_EQ(f.readRetry(buffer, 16), 7);
  EXPECT_EQ(f.truncate(5), 0);
  EXPECT_EQ(dir_.read("d"), "hello");
  EXPECT_EQ(f.close(), 0);
  EXPECT_EQ(f.handle, -1);
  // The handle is -1 after the first close, and closing again is still a success.
  EXPECT_EQ(f.close(), 0);

  // A read-only file is created, and then refuses the reopening for writing.
  EXPECT_NE(f.create(at("ro").c_str(), kDosReadWrite, dos::ATTR_READONLY), 0);
  EXPECT_TRUE(dir_.exists("ro"));
  // The same attribute with a reading mode: the reopening is allowed. The attribute stays on the
  // file, so the later open for writing fails.
  ASSERT_EQ(f.createRetry(at("ro2").c_str(), 0x40, dos::ATTR_READONLY), 0);
  EXPECT_EQ(f.close(), 0);
  EXPECT_NE(f.open(at("ro2").c_str(), kDosReadWrite), 0);
  EXPECT_FALSE(f.isOpen());
  ASSERT_EQ(f.openRetry(at("d").c_str(), 0x40), 0);
  EXPECT_EQ(f.close(), 0);
  dir_.write("log", std::string("ab\x1A"));
  ASSERT_EQ(f.openAppend(at("log").c_str(), kDosReadWrite), 0);
  // The Ctrl-Z at offset 2 has been cut off, and the position is at the new end.
  EXPECT_EQ(f.seek(0, SEEK_FROM_CURRENT), 2);
  EXPECT_EQ(f.close(), 0);
  ASSERT_EQ(f.openAppendRetry(at("new").c_str(), kDosReadWrite), 0);
  EXPECT_TRUE(dir_.exists("new"));
}

}  // namespace
