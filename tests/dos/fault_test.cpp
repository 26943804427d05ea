// The fault-injection seam: counting, planned failures and recorded waits.
#include "dos/fault.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

// Puts an injector in force around each test, over a file of six bytes that the expected transfer
// sizes and contents rely on.
class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("f", std::string("abcdef"));
    faults_.install();
  }
  // Goes through the services in force, so with the injector installed it counts as one Open.
  // Gives the handle, or -1 when the carry reports a failure.
  std::int16_t open() {
    dos::Reply r = dos::services().open(dir_.file("f").c_str(), 0x42);
    return r.carry ? -1 : static_cast<std::int16_t>(r.ax);
  }
  TempDir dir_;
  // Declared after dir_ and so destroyed before it, which takes the injector out of force while
  // the directory still exists.
  dos::FaultInjector faults_;
};

// Injectors nest: when the inner one is destroyed the one before it is in force again, and
// uninstalling that one brings back the host's services.
TEST_F(Faults, InstallPutsTheInjectorInForceUntilItGoes) {
  {
    dos::FaultInjector inner;
    inner.install();
    EXPECT_EQ(&dos::services(), &inner);
  }
  EXPECT_EQ(&dos::services(), &faults_);
  faults_.uninstall();
  EXPECT_EQ(&dos::services(), &dos::host_services());
}

TEST_F(Faults, CountsEachFileServiceAndAllOfThem) {
  // The local name hides the namespace for plain use only; before :: the compiler still finds the
  // namespace, so dos::Service works below.
  dos::Services& dos = dos::services();
  std::int16_t h = open();
  char buffer[4];
  dos.read(h, buffer, 2);
  dos.read(h, buffer, 2);
  dos.write(h, "x", 1);
  dos.seek(h, 0, 0);
  dos.lock(h, 0, 1, false);
  dos.lock(h, 0, 1, true);
  dos.commit(h);
  dos::Reply copy = dos.duplicate(h);
  dos.close(static_cast<std::int16_t>(copy.ax));
  dos.close(h);
  std::uint8_t area[dos::DTA_SIZE];
  dos.set_transfer_area(area);
  dos.find_first(dir_.file("f").c_str(), 0x17);
  dos.extended_error();
  dos.version();
  dos.tick_count();
  EXPECT_EQ(faults_.calls(dos::Service::Open), 1u);
  EXPECT_EQ(faults_.calls(dos::Service::Read), 2u);
  EXPECT_EQ(faults_.calls(dos::Service::Lock), 2u);
  EXPECT_EQ(faults_.calls(dos::Service::Close), 2u);
  EXPECT_EQ(faults_.calls(dos::Service::FindFirst), 1u);
  // One open, two reads, a write, a seek, two locks, a commit, a duplicate, two closes and a find
  // make 12. Setting the transfer area and asking for the error, version or ticks are not counted.
  EXPECT_EQ(faults_.calls(), 12u);
  faults_.reset_counts();
  EXPECT_EQ(faults_.calls(), 0u);
}

TEST_F(Faults, FailsTheNamedCallOnceOrFromThenOn) {
  dos::Services& dos = dos::services();
  std::int16_t h = open();
  char buffer[2];
  // The second read fails with extended code 32 and suggested action 2. Without a repeat argument
  // the plan is used up by that one call, so the third read succeeds.
  faults_.fail(dos::Service::Read, 2, 32, 2);
  EXPECT_FALSE(dos.read(h, buffer, 1).carry);
  dos::Reply r = dos.read(h, buffer, 1);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, 5);  // 32 is not on the read's list
  dos::ExtendedError e = dos.extended_error();
  EXPECT_EQ(e.code, 32);
  EXPECT_EQ(e.error_class, 10);
  EXPECT_EQ(e.action, 2);
  EXPECT_EQ(e.locus, 2);
  EXPECT_FALSE(dos.read(h, buffer, 1).carry);
  EXPECT_EQ(faults_.faults(), 1u);

  faults_.clear_plan();
  faults_.reset_counts();
  // Counting runs across all services here: the seek is call 1 and passes, then the write and the
  // commit both fail.
  faults_.fail(dos::Service::Any, 2, 5, 7, dos::Repeat::FromThenOn);
  EXPECT_FALSE(dos.seek(h, 0, 0).carry);
  EXPECT_TRUE(dos.write(h, "x", 1).carry);
  EXPECT_TRUE(dos.commit(h).carry);
  EXPECT_EQ(dos.extended_error().action, 7);
  EXPECT_EQ(dir_.read("f"), "abcdef");  // the failed write never reached the file

  // A close that is made to fail still lets go of the handle.
  faults_.reset();
  // The reset above is needed first, as the plan from before would go on failing every call, and
  // it makes this close number 1 again.
  faults_.fail(dos::Service::Close, 1, 6);
  EXPECT_TRUE(dos.close(h).carry);
  // Asks the host directly, past the injector; its refusal proves that the handle is already gone.
  EXPECT_TRUE(dos::host_services().close(h).carry);
  // A real failure after an injected one is described by the host.
  dos.open(dir_.file("missing").c_str(), 0x40);
  EXPECT_EQ(dos.extended_error().code, 2);
}

TEST_F(Faults, ShortensTransfersAndReportsAChosenVersion) {
  dos::Services& dos = dos::services();
  std::int16_t h = open();
  // Arguments are the service, the number of the call and the bytes let through. Two of the three
  // bytes written arrive, hence "XYcdef", and the first read gives 0 bytes as at the end of a
  // file.
  faults_.shorten(dos::Service::Write, 1, 2);
  faults_.shorten(dos::Service::Read, 1, 0);
  EXPECT_EQ(dos.write(h, "XYZ", 3).ax, 2);
  dos.seek(h, 0, 0);
  char buffer[8];
  EXPECT_EQ(dos.read(h, buffer, 8).ax, 0);
  EXPECT_EQ(dos.read(h, buffer, 8).ax, 6);
  dos.close(h);
  EXPECT_EQ(dir_.read("f"), "XYcdef");
  // The low byte is the major version, 3, and the high byte the minor one, 0x14 or 20.
  faults_.set_version(0x1403);  // 3.20
  EXPECT_EQ(dos.version(), 0x1403);
}

TEST_F(Faults, WaitsAreRecordedAndReturnAtOnce) {
  std::size_t seen = 0;
  // The callback receives the number of waits so far, which is 2 after the second.
  faults_.on_wait([&](std::size_t n) { seen = n; });
  dos::services().wait_hundredths(6000);
  dos::services().wait_hundredths(25);
  EXPECT_EQ(faults_.waits(), (std::vector<std::uint16_t>{6000, 25}));
  EXPECT_EQ(faults_.waited_hundredths(), 6025u);
  EXPECT_EQ(seen, 2u);
}

}  // namespace
