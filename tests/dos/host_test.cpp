// The host behind the DOS services, driven through dos::services().
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/handle_table.h"
#ifndef _WIN32
#include "dos/posix/temporaries.h"
#endif
#include "support/host_files.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// The low three bits of a mode give the access (0 read, 1 write, 2 both) and bits 4 to 6 the
// sharing: 0x42 is deny none (4) with read and write (2), 0x12 is deny all (1) with the same
// access.
constexpr std::uint8_t kReadDenyNone = 0x40;
constexpr std::uint8_t kReadWriteDenyNone = 0x42;
constexpr std::uint8_t kReadWriteDenyAll = 0x12;

// Tests open through open() or add the handle to opened_ themselves, and TearDown closes what is
// left there. It runs before the members are destroyed, so the handles are closed while dir_ still
// stands.
class Host : public ::testing::Test {
 protected:
  void TearDown() override {
    for (std::int16_t h : opened_)
      dos_.close(h);
  }
  std::string at(const std::string& name) const { return dir_.file(name); }
  // Opens and expects success; the handle is closed after the test.
  std::int16_t open(const std::string& name, std::uint8_t mode) {
    dos::Reply r = dos_.open(at(name).c_str(), mode);
    EXPECT_FALSE(r.carry) << name << " error " << r.ax;
    // A failed open is not put in opened_, so TearDown has nothing to close for it. The test goes
    // on with -1, which the services answer with error 6.
    if (r.carry) return -1;
    opened_.push_back(static_cast<std::int16_t>(r.ax));
    return static_cast<std::int16_t>(r.ax);
  }
  void close(std::int16_t h) {
    EXPECT_FALSE(dos_.close(h).carry);
    // Handle numbers are used again, lowest first. A number left in the list after its close could
    // make TearDown close a later file that got the same one, or close it twice.
    std::erase(opened_, h);
  }
  // One read call, not a loop: the string is cut to the count that came back, so a short read
  // shows as a short string. A failed read gives "<error>", which keeps it apart from the empty
  // string at the end of the file.
  std::string read_all(std::int16_t h, std::uint16_t count) {
    std::string bytes(count, '\0');
    dos::Reply r = dos_.read(h, bytes.data(), count);
    if (r.carry) return "<error>";
    bytes.resize(r.ax);
    return bytes;
  }
  // The code in AX and the extended code are passed apart because they can differ: a read stopped
  // by a lock has 5 in AX and 33 behind it. The extended error is that of the last failure, so
  // make no other service call between the failing one and this check.
  void expect_error(const dos::Reply& r, std::uint16_t ax, std::uint16_t code) {
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, ax);
    EXPECT_EQ(dos_.extended_error().code, code);
  }

  dos::Services& dos_ = dos::services();
  TempDir dir_;
  std::vector<std::int16_t> opened_;
};

TEST(OpenFileRegions, RefusesEmptyOverlappingAndOversizedRegionsAndUnlocksOnlyExactly) {
  dos::OpenFile f;
  EXPECT_EQ(f.check_new_region(100, 0), 33);
  // The sum is 0x100000010, which would wrap to 0x10 in 32 bits and look harmless. The next case
  // adds up to exactly 0x100000000, one past the last byte, and must still pass.
  EXPECT_EQ(f.check_new_region(0xFFFFFFF0u, 0x20), 33);  // runs past 4 GiB
  EXPECT_EQ(f.check_new_region(0xFFFFFFF0u, 0x10), 0);   // ends exactly there
  f.add_region(100, 10);
  struct Case {
    std::uint32_t offset, length;
    std::uint16_t result;
  };
  // The region held is bytes 100 to 109. 95+6 ends on byte 100 and 109+5 begins on byte 109, so
  // one shared byte is enough to refuse; 90+10 ends on 99 and 110+5 begins on 110, so neighbours
  // are let in.
  for (Case c : {Case{100, 10, 33}, Case{95, 6, 33}, Case{109, 5, 33}, Case{90, 30, 33},
                 Case{90, 10, 0}, Case{110, 5, 0}}) {
    EXPECT_EQ(f.check_new_region(c.offset, c.length), c.result) << c.offset << "+" << c.length;
  }
  // Neither a part of the region nor one of the same length elsewhere matches. Both refusals must
  // leave the region in place, or the exact removal below would find nothing.
  EXPECT_FALSE(f.remove_region(100, 5));
  EXPECT_FALSE(f.remove_region(101, 10));
  EXPECT_TRUE(f.remove_region(100, 10));
  EXPECT_TRUE(f.regions().empty());
}

TEST_F(Host, FilesGetTheLowestFreeHandleFromFiveAndATwentyFirstOpenFails) {
  dir_.write("f", std::string("x"));
  // Fifteen opens take handles 5 to 19, which with 0 to 4 fills the table of twenty. The count
  // holds only if no earlier test left a handle open.
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(open("f", kReadDenyNone), 5 + i);
  expect_error(dos_.open(at("f").c_str(), kReadDenyNone), 4, 4);
  expect_error(dos_.create(at("g").c_str(), 0), 4, 4);
  // With no handle to give, create must fail before it touches the directory; otherwise an empty
  // file would stay behind a call that reported an error.
  EXPECT_FALSE(dir_.exists("g"));
  expect_error(dos_.duplicate(5), 4, 4);
  // A handle from the middle is freed, so the next open must search from the bottom and cannot
  // just carry on from the last number.
  close(9);
  EXPECT_EQ(open("f", kReadDenyNone), 9);
}

TEST_F(Host, OpenFollowsDosPathRulesAndReportsDosErrors) {
  dir_.write("users.dat", std::string("abc"));
  dir_.write("ro.dat", std::string("r"));
  make_read_only(at("ro.dat"));
  std::filesystem::create_directory(at("Sub"));
  dir_.write("Sub/Inner.txt", std::string("i"));

  // Names are matched without regard to case, in directories as well as files, and a backslash
  // separates parts just as a slash does, whatever the host itself allows.
  EXPECT_EQ(read_all(open("USERS.DAT", kReadDenyNone), 10), "abc");
  EXPECT_EQ(read_all(open("sub\\INNER.TXT", kReadDenyNone), 10), "i");
  EXPECT_GE(open("ro.dat", kReadDenyNone), 5);

  struct Case {
    const char* name;
    std::uint8_t mode;
    std::uint16_t code;
  };
  // A missing file gives 2 and a missing directory on the way gives 3. Wildcards are not expanded
  // but name no file, hence 2. The last three modes are malformed and give 12: access 3, the
  // reserved bit 3 set, and sharing 5.
  for (Case c : {Case{"missing.dat", kReadDenyNone, 2}, Case{"nodir/users.dat", kReadDenyNone, 3},
                 Case{"USER?.DAT", kReadDenyNone, 2}, Case{"*.*", kReadDenyNone, 2},
                 Case{"sub", kReadDenyNone, 5}, Case{"ro.dat", 0x41, 5},
                 Case{"ro.dat", kReadWriteDenyNone, 5}, Case{"users.dat", 0x03, 12},
                 Case{"users.dat", 0x08, 12}, Case{"users.dat", 0x50, 12}}) {
    SCOPED_TRACE(c.name);
    dos::Reply r = dos_.open(at(c.name).c_str(), c.mode);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, c.code);  // each of these is on the open's own list
    dos::ExtendedError e = dos_.extended_error();
    EXPECT_EQ(e.code, c.code);
  }
  // The loop ended on a bad mode, so the missing file is opened once more to have its own class,
  // action and locus to look at.
  dos_.open(at("missing.dat").c_str(), kReadDenyNone);
  dos::ExtendedError e = dos_.extended_error();
  EXPECT_EQ(e.error_class, 8);
  EXPECT_EQ(e.action, 3);
  EXPECT_EQ(e.locus, 2);
}

TEST_F(Host, CreateMakesThePrivateFileAsNamedOrCutsTheOneThatExists) {
  dos::Reply r = dos_.create(at("New.Dat").c_str(), 0);
  ASSERT_FALSE(r.carry);
  // create() does not go through the fixture's open(), so its handle has to be listed by hand for
  // TearDown.
  opened_.push_back(static_cast<std::int16_t>(r.ax));
  EXPECT_FALSE(dos_.write(static_cast<std::int16_t>(r.ax), "hello", 5).carry);
  // The handle is still open, so this also shows that a plain write reaches the host without
  // waiting for a commit or a close.
  EXPECT_EQ(dir_.read("New.Dat"), "hello");
  EXPECT_TRUE(private_to_owner(at("New.Dat"))) << "open to others";

  dir_.write("users.dat", std::string("old contents"));
  r = dos_.create(at("USERS.DAT").c_str(), 0);
  ASSERT_FALSE(r.carry);
  opened_.push_back(static_cast<std::int16_t>(r.ax));
  EXPECT_EQ(dir_.read("users.dat"), "");
#ifndef _WIN32
  // Checked only where the host tells case apart; on Windows the other spelling would find the
  // same file.
  EXPECT_FALSE(dir_.exists("USERS.DAT"));  // the name it had is kept
#endif

  r = dos_.create(at("Locked.Dat").c_str(), dos::ATTR_READONLY);
  ASSERT_FALSE(r.carry);
  opened_.push_back(static_cast<std::int16_t>(r.ax));
  // The handle that made the file is still open, yet the extended code is 5 and not 32: the
  // read-only attribute refuses the write access, not sharing.
  expect_error(dos_.open(at("locked.dat").c_str(), 0x01), 5, 5);
}

TEST_F(Host, CreateRefusesWhatItMustNotCut) {
  dir_.write("ro.dat", std::string("keep"));
  make_read_only(at("ro.dat"));
  std::filesystem::create_directory(at("dir"));
  dir_.write("held.dat", std::string("held"));
  std::int16_t holder = open("held.dat", kReadWriteDenyAll);

  expect_error(dos_.create(at("ro.dat").c_str(), 0), 5, 5);
  expect_error(dos_.create(at("dir").c_str(), 0), 5, 5);
  expect_error(dos_.create(at("new?.dat").c_str(), 0), 2, 2);
  expect_error(dos_.create(at("x.dat").c_str(), dos::ATTR_DIRECTORY), 5, 5);
  expect_error(dos_.create(at("nodir/x.dat").c_str(), 0), 3, 3);
  // A sharing violation shows as 5 in AX, and just the extended error tells it from the plain
  // refusals above.
  expect_error(dos_.create(at("held.dat").c_str(), 0), 5, 32);
  // The deny-all handle goes first, so that reading the file back below cannot be shut out by it.
  close(holder);
  EXPECT_EQ(dir_.read("ro.dat"), "keep");
  EXPECT_EQ(dir_.read("held.dat"), "held");
  // Refusing the directory attribute must come before the file is made, or x.dat would be left
  // here.
  EXPECT_FALSE(dir_.exists("x.dat"));
}

TEST_F(Host, SeekWriteOfNothingAndPositionsBeforeTheStart) {
  dir_.write("f", std::string("abcdef"));
  std::int16_t h = open("f", kReadWriteDenyNone);
  EXPECT_EQ(dos_.seek(h, 2, 0).value, 2u);
  EXPECT_FALSE(dos_.write(h, "", 0).carry);  // a write of nothing ends the file here
  EXPECT_EQ(dir_.read("f"), "ab");
  // The cut left the pointer at 2, so 4 from there is 6. Seeking past the end does not lengthen
  // the file by itself; the write that follows does.
  EXPECT_EQ(dos_.seek(h, 4, 1).value, 6u);  // beyond the end is allowed
  EXPECT_FALSE(dos_.write(h, "Z", 1).carry);
  // Z lands at offset 6 and bytes 2 to 5 are filled with zeros. The length 7 is given because a
  // plain C string would stop at the first zero.
  EXPECT_EQ(dir_.read("f"), std::string("ab\0\0\0\0Z", 7));
  EXPECT_EQ(dos_.seek(h, 0, 2).value, 7u);
  EXPECT_FALSE(dos_.write(h, "", 0).carry);  // and it extends as well
  // The end is at 7, so 3 beyond it is 10, and the write of nothing there makes the file 10 bytes
  // long.
  EXPECT_EQ(dos_.seek(h, 3, 2).value, 10u);
  EXPECT_FALSE(dos_.write(h, "", 0).carry);
  EXPECT_EQ(dir_.read("f").size(), 10u);

  dos::Reply r = dos_.seek(h, -20, 1);  // before the start: taken, the transfer fails
  EXPECT_FALSE(r.carry);
  // From 10, going back 20 gives -10. It comes back as an unsigned 32-bit value, so it is cast
  // before the comparison.
  EXPECT_EQ(static_cast<std::int32_t>(r.value), -10);
  char c;
  expect_error(dos_.read(h, &c, 1), 5, 5);
  expect_error(dos_.write(h, "x", 1), 5, 5);
  expect_error(dos_.seek(h, 0, 3), 1, 1);
}

TEST_F(Host, AccessInvalidHandlesAndDuplicates) {
  dir_.write("f", std::string("abcdef"));
  std::int16_t reader = open("f", kReadDenyNone);
  std::int16_t writer = open("f", 0x41);
  char buffer[4];
  expect_error(dos_.write(reader, "x", 1), 5, 5);
  expect_error(dos_.read(writer, buffer, 1), 5, 5);
  // Three ways to be invalid: below the table, a slot inside it that is not open, and the first
  // number past its end. Handle 19 counts as free because this test has just two files open.
  for (std::int16_t bad : {std::int16_t{-1}, std::int16_t{19}, std::int16_t{20}}) {
    expect_error(dos_.read(bad, buffer, 1), 6, 6);
    expect_error(dos_.write(bad, "x", 1), 6, 6);
    expect_error(dos_.seek(bad, 0, 0), 6, 6);
    expect_error(dos_.close(bad), 6, 6);
    expect_error(dos_.duplicate(bad), 6, 6);
    expect_error(dos_.lock(bad, 0, 1, false), 6, 6);
    expect_error(dos_.commit(bad), 6, 6);
  }
  // A duplicate shares the file pointer and outlives the handle it came from.
  dos::Reply copy = dos_.duplicate(reader);
  ASSERT_FALSE(copy.carry);
  auto dup = static_cast<std::int16_t>(copy.ax);
  opened_.push_back(dup);
  EXPECT_EQ(read_all(reader, 2), "ab");
  close(reader);
  // The two bytes read through the first handle moved the common pointer to 2. Closing that handle
  // neither resets the pointer nor closes the file under the duplicate.
  EXPECT_EQ(read_all(dup, 2), "cd");
  EXPECT_FALSE(dos_.commit(writer).carry);
  EXPECT_EQ(dos_.version(), 0x0005);
}

TEST_F(Host, PositionsAndLengthsBeyondSigned32BitsFail) {
  dir_.write("big", std::string());
  std::filesystem::resize_file(at("big"), 3ULL << 30);  // sparse, 3 GiB
  std::int16_t h = open("big", kReadWriteDenyNone);
  // The end is at 3221225472, above the largest signed 32-bit position, 2147483647, so the seek
  // fails rather than return a value that reads as negative.
  EXPECT_TRUE(dos_.seek(h, 0, 2).carry);
  EXPECT_EQ(dos_.seek(h, INT32_MAX, 0).value, 0x7FFFFFFFu);
  EXPECT_TRUE(dos_.seek(h, 1, 1).carry);
  EXPECT_EQ(dos_.seek(h, INT32_MAX - 4, 0).value, 0x7FFFFFFBu);
  char buffer[10];
  // The read starts 4 bytes below the limit, so 4 of the 10 bytes asked for come back although the
  // file goes on for another GiB.
  EXPECT_EQ(dos_.read(h, buffer, 10).ax, 4);  // the pointer stops at 2 GiB - 1
  EXPECT_EQ(dos_.seek(h, INT32_MAX - 2, 0).value, 0x7FFFFFFDu);
  // From 2 bytes below the limit 2 bytes are written. That puts the pointer on the limit, where
  // the next write takes none.
  EXPECT_EQ(dos_.write(h, "0123456789", 10).ax, 2);
  EXPECT_EQ(dos_.write(h, "0", 1).ax, 0);
}

TEST_F(Host, RegionLocksAreExclusiveAndGuardTheBytesFromOtherOpens) {
  dir_.write("f", std::string(64, 'a'));
  std::int16_t owner = open("f", kReadWriteDenyNone);
  std::int16_t other = open("f", kReadWriteDenyNone);
  // Locks bytes 10 to 19. With the adjacent region added below, 10 to 24 are held, as two regions
  // that must be unlocked one by one.
  ASSERT_FALSE(dos_.lock(owner, 10, 10, false).carry);
  expect_error(dos_.lock(owner, 15, 10, false), 33, 33);  // overlap, same handle
  EXPECT_FALSE(dos_.lock(owner, 20, 5, false).carry);     // adjacent
  expect_error(dos_.lock(other, 12, 2, false), 33, 33);
  expect_error(dos_.lock(owner, 30, 0, false), 33, 33);

  dos_.seek(other, 0, 0);
  // The read wants bytes 0 to 14 and meets the region at 10. It fails whole, with no short count,
  // and leaves the pointer at 0, which the read of 10 bytes below relies on.
  expect_error(dos_.read(other, std::string(15, 0).data(), 15), 5, 33);
  dos::ExtendedError e = dos_.extended_error();
  EXPECT_EQ(e.error_class, 10);
  EXPECT_EQ(e.action, 2);
  EXPECT_EQ(e.locus, 2);
  EXPECT_EQ(read_all(other, 10), std::string(10, 'a'));  // ends where the region starts
  // Byte 24 is the last one of the second region, so a write of two bytes from there overlaps by a
  // single byte.
  dos_.seek(other, 24, 0);
  expect_error(dos_.write(other, "xx", 2), 5, 33);
  dos_.seek(other, 5, 0);
  expect_error(dos_.write(other, "", 0), 5, 33);  // cutting there would take the region

  dos::Reply copy = dos_.duplicate(owner);  // shares the locks, so may use the bytes
  ASSERT_FALSE(copy.carry);
  opened_.push_back(static_cast<std::int16_t>(copy.ax));
  // The seek goes through the owner and the read through its duplicate, so this depends on the
  // shared pointer as well as on the shared locks.
  dos_.seek(owner, 10, 0);
  EXPECT_EQ(read_all(static_cast<std::int16_t>(copy.ax), 5), "aaaaa");

  expect_error(dos_.lock(owner, 10, 5, true), 33, 33);  // not the region locked
  expect_error(dos_.lock(other, 20, 5, true), 33, 33);  // not locked through this one
  EXPECT_FALSE(dos_.lock(owner, 10, 10, true).carry);
  // Bytes 10 to 19 are free again and the read ends at 14, short of the region at 20 that is still
  // locked.
  dos_.seek(other, 0, 0);
  EXPECT_EQ(read_all(other, 15).size(), 15u);
  // Closing the duplicate leaves the owner's open alive. The region at 20 is released by the close
  // that follows, which is what lets the other open lock it.
  close(static_cast<std::int16_t>(copy.ax));
  close(owner);  // the last handle of the open takes its locks along
  EXPECT_FALSE(dos_.lock(other, 20, 5, false).carry);
}

// A reader that was the file's only open when it came needs no word about
// locks until a second open comes; from then on it meets that one's locks.
TEST_F(Host, AnOpenThatCameAloneMeetsTheLocksOfALaterOne) {
  dir_.write("f", std::string(4096, 'a'));
  std::int16_t reader = open("f", kReadDenyNone);
  // This read happens while the file has a single open, and leaves the pointer at 2048. Whatever
  // the reader took for granted then must no longer hold once the second open comes.
  EXPECT_EQ(read_all(reader, 2048), std::string(2048, 'a'));
  std::int16_t later = open("f", kReadWriteDenyNone);
  ASSERT_FALSE(dos_.lock(later, 3000, 10, false).carry);
  // Bytes 2048 to 4095 take in the region at 3000, so the whole read fails and the pointer stays.
  // The 952 bytes read next are 3000 - 2048.
  expect_error(dos_.read(reader, std::string(2048, 0).data(), 2048), 5, 33);
  EXPECT_EQ(read_all(reader, 952), std::string(952, 'a'));  // up to the region
  ASSERT_FALSE(dos_.lock(later, 3000, 10, true).carry);
  close(later);
  // With the region unlocked the reader goes on from 3000 and gets what is left, 4096 - 3000 =
  // 1096 bytes.
  EXPECT_EQ(read_all(reader, 2048).size(), 1096u);
}

TEST_F(Host, DenyAllKeepsEveryOtherOpenOut) {
  dir_.write("f", std::string("x"));
  std::int16_t holder = open("f", kReadWriteDenyAll);
  for (std::uint8_t mode : {kReadDenyNone, kReadWriteDenyAll, std::uint8_t{0x00}}) {
    expect_error(dos_.open(at("f").c_str(), mode), 5, 32);
    dos::ExtendedError e = dos_.extended_error();
    EXPECT_EQ(e.error_class, 10);
    EXPECT_EQ(e.action, 2);
  }
  close(holder);
  std::int16_t shared = open("f", kReadDenyNone);
  EXPECT_GE(open("f", 0x20), 5);  // the other modes share
  // Deny all works in both directions: it keeps later opens out, and is itself refused while
  // another open stands.
  expect_error(dos_.open(at("f").c_str(), kReadWriteDenyAll), 5, 32);
  close(shared);
}

#ifndef _WIN32
// Windows has no file size limit for a process.
TEST_F(Host, AWritePastTheFileSizeLimitComesBackShort) {
  dir_.write("f", std::string());
  std::string path = at("f");
  dos::services();  // the host is in place before the child starts
  // The size limit is set in a child because it holds for the whole process and would otherwise
  // stay with the tests that follow.
  pid_t pid = ::fork();
  if (pid == 0) {
    struct rlimit limit = {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    dos::Services& dos = dos::services();
    dos::Reply r = dos.open(path.c_str(), 0x41);
    std::string block(2048, 'b');
    // With a limit of 1000 bytes, 1000 of the 2048 are written. The second write starts on the
    // limit and must give a count of 0 without carry; the host's signal for passing the limit
    // would by default kill the child.
    dos::Reply first = dos.write(static_cast<std::int16_t>(r.ax), block.data(), 2048);
    dos::Reply second = dos.write(static_cast<std::int16_t>(r.ax), block.data(), 10);
    // The child cannot report through the test framework, so its findings are folded into the exit
    // status. It leaves by _exit, which skips the cleanup that belongs to the parent.
    bool good = !r.carry && !first.carry && first.ax == 1000 && !second.carry && second.ax == 0;
    ::_exit(good ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dir_.read("f").size(), 1000u);
}

#endif

// What stands at a name, in any case, is never followed, cut or replaced by
// a create new, a file of its own made for that name or a naming: each is
// refused with 80 and left as it was.
TEST_F(Host, CreateNewAndNamingRefuseEveryEntryThatExists) {
  dir_.write("target", std::string("keep"));
  dir_.write("Plain.Usr", std::string("keep"));
  std::filesystem::create_directory(at("dir.usr"));
  std::vector<std::string> names = {"plain.usr", "PLAIN.USR", "dir.usr"};
#ifndef _WIN32
  std::filesystem::create_symlink(at("target"), at("link.usr"));
  // A link to nothing is the hard case: a check that follows links would find no file and take the
  // name for free.
  std::filesystem::create_symlink(at("missing"), at("dangling.usr"));
  names.push_back("link.usr");
  names.push_back("DANGLING.USR");
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    expect_error(dos_.create_new(at(name).c_str(), 0), 80, 80);
    // The same extended code 80 lies behind both refusals, but a create temporary shows 5 in AX
    // where create new shows 80.
    expect_error(dos_.create_temporary(at(name).c_str(), 0x11), 5, 80);
    dos::Reply own = dos_.create_temporary(at("fresh.usr").c_str(), 0x11);
    ASSERT_FALSE(own.carry);
    const auto h = static_cast<std::int16_t>(own.ax);
    opened_.push_back(h);
    EXPECT_FALSE(dos_.write(h, "new", 3).carry);
    dos::Reply named = dos_.name(h, at(name).c_str());
    EXPECT_TRUE(named.carry);
    EXPECT_EQ(dos_.extended_error().code, 80);
    // The naming failed, so this close drops the file. No "fresh.usr" is left to get in the way of
    // the next round.
    close(h);
  }
  EXPECT_EQ(dir_.read("target"), "keep");
  EXPECT_EQ(dir_.read("Plain.Usr"), "keep");
  EXPECT_TRUE(std::filesystem::is_empty(at("dir.usr")));
  // The files of the stand-in's own went with their closes.
  std::vector<std::string> left = {"Plain.Usr", "dir.usr", "target"};
#ifndef _WIN32
  // The list has no "missing", so nothing was made through the dangling link. Capitals sort before
  // small letters, which puts Plain.Usr first.
  left = {"Plain.Usr", "dangling.usr", "dir.usr", "link.usr", "target"};
#endif
  EXPECT_EQ(dir_.names(), left);
}

TEST_F(Host, AFileOfItsOwnAppearsOnlyWhenNamedAndOnlyOnce) {
  const bool both_ways[] = {false, true};
  for (bool hidden : both_ways) {
#ifdef _WIN32
    if (!hidden) continue;
#else
    // Runs the test both with a file that has no name until it gets one and with a file that waits
    // under a hidden name. The result must look the same from outside.
    dos::posix::use_named_temporaries_only(hidden);
#endif
    SCOPED_TRACE(hidden ? "hidden name" : "unnamed");
    dos::Reply own = dos_.create_temporary(at("NEW.USR").c_str(), 0x11);
    ASSERT_FALSE(own.carry);
    const auto h = static_cast<std::int16_t>(own.ax);
    opened_.push_back(h);
    EXPECT_FALSE(dos_.write(h, "whole", 5).carry);
    EXPECT_FALSE(dos_.commit(h).carry);
    // Even written and committed, the file cannot be found under the name it was made for; only
    // the naming below puts it there.
    EXPECT_FALSE(dir_.exists("NEW.USR"));
    EXPECT_FALSE(dos_.name(h, at("NEW.USR").c_str()).carry);
    expect_error(dos_.name(h, at("AGAIN.USR").c_str()), 5, 5);
    EXPECT_FALSE(dos_.commit_directory(at("NEW.USR").c_str()).carry);
    close(h);
    // The whole directory is compared, so a hidden name or directory left over from the making
    // would show.
    EXPECT_EQ(dir_.names(), std::vector<std::string>{"NEW.USR"});
    EXPECT_EQ(dir_.read("NEW.USR"), "whole");
#ifndef _WIN32
    struct stat st;
    ASSERT_EQ(::stat(at("NEW.USR").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    // Removal finds the file in another case, and leaves the directory empty for the second round
    // to use the same name.
    EXPECT_FALSE(dos_.remove(at("new.usr").c_str()).carry);
    EXPECT_TRUE(dir_.names().empty());
  }
#ifndef _WIN32
  // The setting belongs to the process, not to the fixture, so the default is put back for later
  // tests.
  dos::posix::use_named_temporaries_only(false);
#endif
}

#ifndef _WIN32
// Runs `body` in a child whose parent blocked every signal the stand-in
// relies on, as a parent's mask would, readied as the program readies
// itself; its result is the exit status.
template <typename Body>
ProgramRun in_child(Body body) {
  return run_forked([&] {
    sigset_t all;
    sigemptyset(&all);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGIO})
      sigaddset(&all, s);
    ::sigprocmask(SIG_BLOCK, &all, nullptr);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      ::signal(s, SIG_DFL);
    // Comes after the mask and the default actions are set, so that it has both to deal with.
    // Called earlier, its work would be undone by the lines above.
    dos::prepare_process();
    return body();
  });
}

// Until the file is named the interrupt takes it away again, with the
// directory it was made in, ends an open line, says so and ends the process
// with 128 + the signal's number, whatever the parent's mask held.
TEST_F(Host, AnInterruptRemovesTheFileOfItsOwnAndSaysSo) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (bool own_directory : {false, true}) {
      for (bool line_open : {false, true}) {
        SCOPED_TRACE(std::to_string(signal_number) + (own_directory ? " own directory" : "") +
                     (line_open ? " line open" : ""));
        // Each step in the child returns a number of its own, 2 to 5, so a wrong status tells how
        // far it got. The settings are made in the child and die with it.
        ProgramRun run = in_child([&] {
          sigset_t now;
          ::sigprocmask(SIG_BLOCK, nullptr, &now);
          for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGIO})
            if (sigismember(&now, s)) return 2;
          dos::posix::use_named_temporaries_only(own_directory);
          dos::set_interrupt_note("interrupted\n");
          dos::set_console_line_open(line_open);
          dos::Reply own = dos::services().create_temporary(at("NEW.USR").c_str(), 0x11);
          if (own.carry) return 3;
          dos::services().write(static_cast<std::int16_t>(own.ax), "part", 4);
          // The file made in a directory of its own shows as one entry, that directory; the
          // unnamed one shows as none. This proves there is something to take away before the
          // signal is sent.
          if (dir_.names().size() != (own_directory ? 1u : 0u)) return 4;
          ::kill(::getpid(), signal_number);
          return 5;
        });
        // SIGINT is 2, for example, so the status is 130. It is an ordinary exit status, not a
        // death by signal.
        EXPECT_EQ(run.status, 128 + signal_number);
        EXPECT_EQ(run.errors, "interrupted\n");
        EXPECT_EQ(run.output, line_open ? "\n" : "");
        EXPECT_TRUE(dir_.names().empty());
      }
    }
  }
}

// Once held, an interrupt changes nothing; a reader that went away fails a
// write and ends nothing.
TEST_F(Host, HeldInterruptsAndABrokenPipeEndNothing) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    ProgramRun run = in_child([&] {
      dos::set_interrupt_note("interrupted\n");
      dos::hold_interrupts();
      ::kill(::getpid(), signal_number);
      // A signal a process sends itself is delivered before kill returns if nothing blocks it, so
      // getting here shows that it did not end the process.
      return 0;
    });
    EXPECT_EQ(run.status, 0) << signal_number;
    EXPECT_EQ(run.errors, "");
  }
  ProgramRun run = in_child([] {
    int p[2];
    if (::pipe(p) != 0) return 2;
    ::close(p[0]);
    // Writing to a pipe with no reader raises SIGPIPE, which by default kills the process. Status
    // 0 needs the write to come back with EPIPE, so the signal must have been disarmed beforehand.
    return ::write(p[1], "x", 1) == -1 && errno == EPIPE ? 0 : 3;
  });
  EXPECT_EQ(run.status, 0);
}
#endif

}  // namespace
