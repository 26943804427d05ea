// The DOS primitives, the handle-name table and the retry policy.
#include "dosclass/primitives.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/layer_fixture.h"

namespace {

using dos::Repeat;
using dos::Service;

constexpr std::uint8_t kRead = 0x40;       // read, deny none
constexpr std::uint8_t kReadWrite = 0x42;  // read and write, deny none
constexpr std::uint8_t kDenyAll = 0x12;    // read and write, deny all

// The waits of sixteen attempts: a quarter second after each failure and a
// second more before the sixth retry.
const std::vector<std::uint16_t> kSixteenAttempts = {25, 25, 25, 25, 25, 25, 100, 25, 25,
                                                     25, 25, 25, 25, 25, 25, 25,  25};

class Primitives : public LayerTest {
 protected:
  std::int16_t open(const std::string& name, std::uint8_t mode = kReadWrite) {
    std::int16_t h = handle_open(at(name).c_str(), mode);
    // DOS keeps the handles 0 to 4 for its standard devices, so a file opened here must get a
    // higher number.
    EXPECT_GT(h, 4) << name;
    return h;
  }
  // A handle opened past this layer, so without a recorded path.
  std::int16_t open_foreign(const std::string& name) {
    // This goes straight to the DOS services, so the handle's slot in handle_names stays empty.
    // That slot is how the layer tells its own handles from others.
    return static_cast<std::int16_t>(dos::services().open(at(name).c_str(), kReadWrite).ax);
  }
};

TEST_F(Primitives, OpenRecordsThePathAndCloseActsOnlyOnWhatItOpened) {
  dir_.write("users.dat", std::string("abc"));
  // A value that no call here produces is planted first, so that the 0 afterwards proves that a
  // successful open clears the last error.
  last_error.code = 99;
  std::int16_t h = open("users.dat");
  EXPECT_EQ(last_error.code, 0);
  EXPECT_STREQ(handle_names[h], at("users.dat").c_str());

  std::int16_t foreign = open_foreign("users.dat");
  // A standard handle, a foreign one, a negative number and one that was never opened: none of
  // them has a recorded name, so handle_close must return without calling DOS.
  handle_close(0);
  handle_close(foreign);
  handle_close(-1);
  handle_close(30);
  EXPECT_EQ(faults_.calls(Service::Close), 0u);
  handle_close(h);
  // The first close has emptied the slot, which makes the second one harmless. Otherwise it could
  // close a file that has been given the same number in the meantime.
  handle_close(h);
  EXPECT_EQ(faults_.calls(Service::Close), 1u);
  EXPECT_EQ(handle_names[h][0], 0);
  // handle_close ignores this handle, as checked above, so it must be given back directly.
  dos::services().close(foreign);

  EXPECT_EQ(handle_open(at("missing").c_str(), kRead), -1);
  EXPECT_EQ(last_error.code, 2);
  EXPECT_EQ(last_error.action, 3);
}

// Where a path's directory is why it cannot be reached, the words say which
// one, as the path names it; elsewhere they are the last error's own.
TEST_F(Primitives, APathWhoseDirectoryIsMissingSaysWhichOne) {
  dir_.write("users.dat", std::string("abc"));
  std::filesystem::create_directory(dir_.file("board"));
  // The cases use relative paths because the words repeat the path as the caller wrote it; they
  // are resolved from the test's directory.
  const ScopedWorkingDirectory in(dir_.path());
  const struct {
    std::string path;
    std::string words;  // empty: the last error's own
  } cases[] = {
      {"nodir/new.usr", "the directory nodir does not exist (DOS error 3)"},
      {"Board/nodir/deeper\\new.usr",
       "the directory Board/nodir/deeper does not exist (DOS error 3)"},
      {"Users.Dat//new.usr", "Users.Dat is a file, not a directory (DOS error 3)"},
      {"board/" + std::string(300, 'a'), ""},
      {"board/", ""},
      {"missing.usr", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(handle_open(c.path.c_str(), kRead), -1);
    // path_error_reason has to look at the directories to find its answer. The copy shows that
    // this leaves the caller's error record as it was.
    const LastErrorRecord before = last_error;
    const std::string own = last_error_reason();
    EXPECT_EQ(path_error_reason(c.path.c_str()), c.words.empty() ? own : c.words);
    EXPECT_EQ(last_error.code, before.code);
    EXPECT_EQ(last_error.host_error, before.host_error);
  }
}

TEST_F(Primitives, APathLongerThanASlotIsRecordedCut) {
  std::string name = "a-directory-with-a-rather-long-name-so-that-the-path-grows";
  ASSERT_TRUE(std::filesystem::create_directory(at(name)));
  dir_.write(name + "/f", std::string("x"));
  std::string path = at(name + "/f");
  // Makes sure that the path really is longer than a slot holds; with a short temporary directory
  // the test would otherwise prove nothing.
  ASSERT_GT(path.size(), 65u);
  std::int16_t h = handle_open(path.c_str(), kRead);
  ASSERT_GT(h, 0);
  EXPECT_EQ(std::string(handle_names[h]), path.substr(0, 65));
  // For closing it matters just that the slot is not empty, so the cut path does as well as a
  // whole one.
  handle_close(h);
  EXPECT_EQ(faults_.calls(Service::Close), 1u);
}

TEST_F(Primitives, DuplicateCopiesTheSlotAndCloseFailureIsRecorded) {
  dir_.write("f", std::string("x"));
  std::int16_t h = open("f");
  last_error.code = 99;
  std::int16_t copy = handle_duplicate(h);
  ASSERT_GT(copy, h);
  EXPECT_EQ(last_error.code, 0);
  // The copy needs a name of its own, or handle_close would take it for a foreign handle and leave
  // it open.
  EXPECT_STREQ(handle_names[copy], handle_names[h]);
  EXPECT_EQ(handle_duplicate(19), -1);
  EXPECT_EQ(last_error.code, 6);

  faults_.fail(Service::Close, 1, 6);
  handle_close(copy);
  EXPECT_EQ(last_error.code, 6);
  // The slot is emptied even though DOS reported a failure, so the layer no longer counts the
  // handle as its own.
  EXPECT_EQ(handle_names[copy][0], 0);
}

TEST_F(Primitives, CreateCutsTheFileAndReopensItInTheCallersMode) {
  dir_.write("f", std::string("old"));
  std::int16_t h = handle_create(at("F").c_str(), kDenyAll, 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(dir_.read("f"), "");
#ifndef _WIN32
  EXPECT_FALSE(dir_.exists("F"));  // the file keeps its name (Windows ignores case)
#endif
  // Creating takes two steps: the create call makes or cuts the file and its handle is closed,
  // then the file is opened in the mode the caller asked for. That is how the deny-all bits take
  // effect, which the refused open below shows.
  EXPECT_EQ(faults_.calls(Service::Close), 1u);  // the handle of the create itself
  EXPECT_EQ(handle_open(at("f").c_str(), kRead), -1);
  EXPECT_EQ(last_error.code, 32);
  handle_close(h);

  // When the reopening fails, the new file stays, empty.
  faults_.reset_counts();
  // The fault hits the second step. The file has been made by then and is not removed again, so a
  // failed handle_create may leave an empty file behind.
  faults_.fail(Service::Open, 1, 5, 3);
  EXPECT_EQ(handle_create(at("new").c_str(), kReadWrite, 0), -1);
  EXPECT_TRUE(dir_.exists("new"));
  EXPECT_EQ(last_error.code, 5);
  EXPECT_EQ(handle_create(at("nodir/new").c_str(), kReadWrite, 0), -1);
  EXPECT_EQ(last_error.code, 3);
}

TEST_F(Primitives, AppendOpenCutsAtTheFirstCtrlZOfTheLastBlock) {
  struct Case {
    const char* label;
    std::string contents;
    std::string kept;
  };
  const std::string z(1, '\x1A');
  // The last 256 bytes are searched. In the files of 300 bytes they begin at offset 44, so a mark
  // at 44 is found and one at 10 is not. If the block begins with a mark, the marks directly
  // before it go as well: with marks from 40 on the cut is at 40, not 44.
  const Case cases[] = {
      {"empty", "", ""},
      {"no mark", "hello", "hello"},
      {"mark last", "ABCD" + z, "ABCD"},
      {"mark inside, data after it", "abc" + z + "def", "abc"},
      {"the first of two marks", "ab" + z + "cd" + z, "ab"},
      {"last block begins with the only mark", std::string(44, 'a') + z + std::string(255, 'b'),
       std::string(44, 'a')},
      {"mark only before the last block", std::string(10, 'a') + z + std::string(289, 'b'),
       std::string(10, 'a') + z + std::string(289, 'b')},
      {"marks over two blocks", std::string(40, 'a') + std::string(260, '\x1A'),
       std::string(40, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("f", c.contents);
    std::int16_t h = handle_open_append(at("f").c_str(), kReadWrite);
    ASSERT_GT(h, 0);
    // A move by 0 from the current place returns the position, which must be the new end of the
    // file, ready for appending.
    EXPECT_EQ(handle_seek(h, 0, SEEK_FROM_CURRENT), static_cast<std::int32_t>(c.kept.size()));
    EXPECT_EQ(dir_.read("f"), c.kept);
    handle_close(h);
  }
  std::int16_t h = handle_open_append(at("missing").c_str(), kReadWrite);
  ASSERT_GT(h, 0);
  EXPECT_EQ(handle_seek(h, 0, SEEK_FROM_CURRENT), 0);
  EXPECT_TRUE(dir_.exists("missing"));
  handle_close(h);
}

TEST_F(Primitives, ShortTransfersAreMarkedAndAWriteOfNothingEndsTheFile) {
  dir_.write("f", std::string("abcd"));
  std::int16_t h = open("f");
  char buffer[10];
  last_error.code = 99;
  EXPECT_EQ(handle_read(h, buffer, 2), 2);
  EXPECT_EQ(last_error.code, 0);
  // Two bytes are left, and they are delivered with their count; code 40 tells that fewer came
  // than were asked for. A short write below likewise returns its count, with code 39.
  EXPECT_EQ(handle_read(h, buffer, 10), 2);
  EXPECT_EQ(last_error.code, 40);
  EXPECT_EQ(last_error.action, 3);

  faults_.shorten(Service::Write, 1, 1);
  EXPECT_EQ(handle_write(h, "xyz", 3), 1);
  EXPECT_EQ(last_error.code, 39);
  EXPECT_EQ(last_error.action, 3);
  EXPECT_EQ(dir_.read("f"), "abcdx");

  EXPECT_EQ(handle_truncate(h, 2), 0);
  EXPECT_EQ(dir_.read("f"), "ab");
  handle_seek(h, 1, SEEK_FROM_START);
  // A size of -1 cuts at the current position, which the seek has just set to 1.
  EXPECT_EQ(handle_truncate(h, -1), 0);
  EXPECT_EQ(dir_.read("f"), "a");
  // A DOS write of 0 bytes sets the end of the file at the current position, so the result 0 is a
  // success and not a short write.
  EXPECT_EQ(handle_write(h, "", 0), 0);
}

TEST_F(Primitives, SeekAndLocksLeaveTheLastErrorAloneAFailedCommitRecordsIt) {
  dir_.write("f", std::string("abcd"));
  std::int16_t h = open("f");
  last_error.code = 77;
  EXPECT_EQ(handle_seek(h, 0, 3), -1);
  EXPECT_EQ(handle_seek(h, 3, SEEK_FROM_START), 3);
  EXPECT_EQ(handle_lock(h, 0, 2), 0);
  // Bytes 0 and 1 are locked, and a region from 1 to 2 overlaps them; it is refused even through
  // the same handle. An unlock must name exactly the region that was locked, which is why (0, 1)
  // fails and (0, 2) succeeds.
  EXPECT_EQ(handle_lock(h, 1, 2), -1);
  EXPECT_EQ(handle_unlock(h, 0, 1), -1);
  EXPECT_EQ(handle_unlock(h, 0, 2), 0);
  EXPECT_EQ(last_error.code, 77);
  faults_.fail(Service::Commit, 1, 6);
  EXPECT_EQ(handle_commit(h), -1);
  EXPECT_EQ(last_error.code, 6);
}

TEST_F(Primitives, CommitCallsDosFromVersion330On) {
  dir_.write("f", std::string("abcd"));
  std::int16_t h = open("f");
  // The version word carries the major number in its low byte and the minor number in its high
  // byte: 0x1E03 is 3.30 and 0x1403 is 3.20. Compared as a plain number, 4.0 (0x0004) would come
  // out lower than both.
  struct Case {
    std::uint16_t version;
    std::uint32_t calls;
  };
  for (Case c :
       {Case{0x1403, 0}, Case{0x1E03, 1}, Case{0x0004, 1}, Case{0x0005, 1}, Case{0x5002, 0}}) {
    faults_.reset_counts();
    faults_.set_version(c.version);
    // On a version without the call, handle_commit reports success and does nothing, so callers
    // need no version check of their own.
    EXPECT_EQ(handle_commit(h), 0);
    EXPECT_EQ(faults_.calls(Service::Commit), c.calls) << std::hex << c.version;
  }
}

TEST_F(Primitives, TheRetryPolicyRetriesOnlyWhatDosSaysToRetry) {
  dir_.write("f", std::string("x"));
  struct Case {
    const char* label;
    std::uint16_t code;
    std::uint8_t action;
    std::uint32_t attempts;
    std::uint16_t last_code;
    std::uint8_t last_action;
  };
  // The action decides, not the code: 1 and 2 are retried. The exception is code 83, which is
  // retried in spite of its action 4 and recorded as 41 with action 1 in the end.
  for (Case c : {Case{"delay and retry", 32, 2, 16, 32, 2}, Case{"retry", 25, 1, 16, 25, 1},
                 Case{"failed after INT 24", 83, 4, 16, 41, 1}, Case{"ask the user", 5, 3, 1, 5, 3},
                 Case{"abort", 4, 4, 1, 4, 4}, Case{"ignore", 6, 6, 1, 6, 6},
                 Case{"after intervention", 21, 7, 1, 21, 7}}) {
    SCOPED_TRACE(c.label);
    faults_.reset();
    faults_.fail(Service::Open, 1, c.code, c.action, Repeat::FromThenOn);
    EXPECT_EQ(handle_open_retry(at("f").c_str(), kRead), -1);
    EXPECT_EQ(faults_.calls(Service::Open), c.attempts);
    // Sixteen quarter seconds for sixteen attempts mean that there is a wait after the last
    // failure too. A call that is not retried must not wait at all.
    EXPECT_EQ(faults_.waits(), c.attempts == 16 ? kSixteenAttempts : std::vector<std::uint16_t>{});
    EXPECT_EQ(last_error.code, c.last_code);
    EXPECT_EQ(last_error.action, c.last_action);
  }
}

TEST_F(Primitives, EveryRetryingFormTriesSixteenTimes) {
  dir_.write("f", std::string("abcdef"));
  std::int16_t h = open("f");
  char buffer[4];
  struct Case {
    const char* label;
    Service service;
    std::function<std::int32_t()> run;
  };
  const std::string path = at("f");
  // The handle h comes from this layer, which read and write need for their retries. Append is
  // counted at Open, the first service it needs.
  const Case cases[] = {
      {"open", Service::Open, [&] { return handle_open_retry(path.c_str(), kRead); }},
      {"create", Service::Create, [&] { return handle_create_retry(path.c_str(), kRead, 0); }},
      {"append", Service::Open, [&] { return handle_open_append_retry(path.c_str(), kRead); }},
      {"lock", Service::Lock, [&] { return handle_lock_retry(h, 0, 1); }},
      {"read", Service::Read, [&] { return handle_read_retry(h, buffer, 4); }},
      {"write", Service::Write, [&] { return handle_write_retry(h, "xy", 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    faults_.reset();
    faults_.fail(c.service, 1, 33, 2, Repeat::FromThenOn);
    EXPECT_EQ(c.run(), -1);
    EXPECT_EQ(faults_.calls(c.service), 16u);
    EXPECT_EQ(faults_.waited_hundredths(), 500u);
  }
  // None of the failed calls may have touched the file: the create has not cut it and the write
  // has not changed a byte.
  EXPECT_EQ(dir_.read("f"), "abcdef");
}

TEST_F(Primitives, ARetrySucceedsWhenTheConflictPasses) {
  dir_.write("f", std::string("abcdef"));
  faults_.fail(Service::Open, 1, 32, 2);
  std::int16_t h = handle_open_retry(at("f").c_str(), kReadWrite);
  EXPECT_GT(h, 0);
  EXPECT_EQ(faults_.calls(Service::Open), 2u);
  EXPECT_EQ(faults_.waits(), std::vector<std::uint16_t>{25});

  faults_.reset();
  faults_.fail(Service::Lock, 1, 33, 2);
  EXPECT_EQ(handle_lock_retry(h, 0, 2), 0);
  // The retrying form clears the last error on success, whereas a plain handle_lock leaves it
  // alone.
  EXPECT_EQ(last_error.code, 0);
  EXPECT_EQ(faults_.calls(Service::Lock), 2u);

  faults_.reset();
  faults_.fail(Service::Read, 1, 33, 2);
  char buffer[6];
  EXPECT_EQ(handle_read_retry(h, buffer, 6), 6);
  EXPECT_EQ(faults_.waits(), std::vector<std::uint16_t>{25});
}

TEST_F(Primitives, AReadAtTheEndGivesTheShortCountWithoutWaiting) {
  dir_.write("f", std::string("abcd"));
  std::int16_t h = open("f");
  char buffer[10];
  // Fewer bytes than asked for at the end of the file are a result and not a conflict, so neither
  // the 4 nor the 0 after it causes a retry: two calls, no waits.
  EXPECT_EQ(handle_read_retry(h, buffer, 10), 4);
  EXPECT_EQ(handle_read_retry(h, buffer, 10), 0);
  EXPECT_EQ(faults_.calls(Service::Read), 2u);
  EXPECT_TRUE(faults_.waits().empty());

  // A short write is a full disk: given up at once.
  faults_.shorten(Service::Write, 1, 1);
  // Here the retrying form differs from handle_write, which returns the short count: one byte of
  // three was written, and the caller gets -1.
  EXPECT_EQ(handle_write_retry(h, "xyz", 3), -1);
  EXPECT_EQ(last_error.code, 39);
  EXPECT_EQ(faults_.calls(Service::Write), 1u);
  EXPECT_TRUE(faults_.waits().empty());
}

TEST_F(Primitives, TransfersOnHandlesThisLayerDidNotOpenAreNotRetried) {
  dir_.write("f", std::string("abcd"));
  std::int16_t foreign = open_foreign("f");
  char buffer[4];
  faults_.fail(Service::Read, 1, 33, 2, Repeat::FromThenOn);
  faults_.fail(Service::Write, 1, 33, 2, Repeat::FromThenOn);
  // The first attempt is made, but with no name in the slot its failure is final, and the recorded
  // action becomes 8 in place of the 2 that DOS gave.
  EXPECT_EQ(handle_read_retry(foreign, buffer, 4), -1);
  EXPECT_EQ(last_error.action, 8);
  EXPECT_EQ(handle_write_retry(foreign, "x", 1), -1);
  EXPECT_EQ(last_error.action, 8);
  EXPECT_EQ(handle_read_retry(30, buffer, 4), -1);
  // One read for the foreign handle and one for 30: a number without a file is passed to DOS once
  // as well.
  EXPECT_EQ(faults_.calls(Service::Read), 2u);
  EXPECT_EQ(faults_.calls(Service::Write), 1u);
  EXPECT_TRUE(faults_.waits().empty());

  // Unless DOS failed the call after its critical-error handling.
  faults_.reset();
  faults_.fail(Service::Read, 1, 83, 4, Repeat::FromThenOn);
  EXPECT_EQ(handle_read_retry(foreign, buffer, 4), -1);
  EXPECT_EQ(faults_.calls(Service::Read), 16u);
  EXPECT_EQ(last_error.code, 41);
  dos::services().close(foreign);
}

TEST_F(Primitives, ADenyAllHolderInAnotherProcessHoldsTheOpenOffUntilItLetsGo) {
  dir_.write("f", std::string("abcd"));
  const std::string path = at("f");
  // The other process uses the host services directly, so its calls don't appear in the counts of
  // faults_. The letters keep both sides in step: h is sent once the file is held, r once it is
  // free again.
  OtherProcess holder([&](OtherProcess& self) {
    dos::Services& dos = dos::host_services();
    dos::Reply r = dos.open(path.c_str(), kDenyAll);
    if (r.carry) return 1;
    self.send('h');
    self.receive();
    dos.close(static_cast<std::int16_t>(r.ax));
    self.send('r');
    return 0;
  });
  ASSERT_EQ(holder.receive(), 'h');
  EXPECT_EQ(handle_open(path.c_str(), kRead), -1);
  EXPECT_EQ(last_error.code, 32);
  EXPECT_EQ(last_error.action, 2);

  // On the third wait the holder is told to let go, and its answer is awaited before the wait
  // returns. So the fourth attempt is certain to find the file free, and exactly three waits are
  // recorded.
  faults_.on_wait([&](std::size_t n) {
    if (n != 3) return;
    holder.send('g');
    holder.receive();
  });
  std::int16_t h = handle_open_retry(path.c_str(), kRead);
  EXPECT_GT(h, 0);
  EXPECT_EQ(faults_.waits().size(), 3u);
  EXPECT_EQ(holder.wait(), 0);
}

TEST_F(Primitives, ARegionLockedByAnotherProcessRefusesLocksAndTransfers) {
  dir_.write("f", std::string(20, 'a'));
  const std::string path = at("f");
  OtherProcess locker([&](OtherProcess& self) {
    dos::Services& dos = dos::host_services();
    dos::Reply r = dos.open(path.c_str(), kReadWrite);
    // The lock covers bytes 0 to 9, so the region from 5 to 14 overlaps it, while reads and writes
    // from offset 10 on are free.
    if (r.carry || dos.lock(static_cast<std::int16_t>(r.ax), 0, 10, false).carry) return 1;
    self.send('l');
    self.receive();
    dos.lock(static_cast<std::int16_t>(r.ax), 0, 10, true);
    self.send('u');
    self.receive();
    return 0;
  });
  ASSERT_EQ(locker.receive(), 'l');
  std::int16_t h = open("f");
  last_error.code = 77;
  EXPECT_EQ(handle_lock(h, 5, 10), -1);
  EXPECT_EQ(last_error.code, 77);
  EXPECT_EQ(handle_lock_retry(h, 5, 10), -1);
  EXPECT_EQ(last_error.code, 33);
  // One call from the plain handle_lock and sixteen from the retrying form. The plain one leaves
  // the planted 77 in the last error, the other records 33.
  EXPECT_EQ(faults_.calls(Service::Lock), 17u);

  char buffer[20];
  EXPECT_EQ(handle_read(h, buffer, 4), -1);
  EXPECT_EQ(last_error.code, 33);
  EXPECT_EQ(last_error.action, 2);
  // The refused read has to be followed by a seek to the first byte behind the lock; the 4 bytes
  // read there and the 1 written lie outside it.
  handle_seek(h, 10, SEEK_FROM_START);
  EXPECT_EQ(handle_read(h, buffer, 4), 4);
  EXPECT_EQ(handle_write(h, "b", 1), 1);

  // The retrying read gets through once the region is unlocked.
  handle_seek(h, 0, SEEK_FROM_START);
  // The failed handle_lock_retry has left its waits in the record. They are cleared so that the
  // numbers below count the waits of the read alone.
  faults_.clear_waits();
  faults_.on_wait([&](std::size_t n) {
    if (n != 2) return;
    locker.send('g');
    locker.receive();
  });
  EXPECT_EQ(handle_read_retry(h, buffer, 20), 20);
  EXPECT_EQ(faults_.waits().size(), 2u);
  // The locker stays alive until this letter, so the region becomes free through its unlock and
  // not through the end of the process.
  locker.send('e');
  EXPECT_EQ(locker.wait(), 0);
}

}  // namespace
