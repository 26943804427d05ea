// A crash at every service call of a whole conversion, on a disk that keeps
// what was committed and drops what was not: the destination's name is then
// absent or holds the whole, right file, and a later run on that disk
// succeeds wherever the name is absent. The run commits its file, names it
// and commits the directory, in that order; that order is what makes this
// hold.
#include <gtest/gtest.h>

#include <string>

#include "support/disk_model.h"
#include "support/example_run.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

class Crash : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_example(example_));
    for (const char* name : {"USERS.DAT", "WC40.DES", "WCSEC.DES"})
      inputs_[name] = example_.read(name);
  }

  ProgramRun convert(DiskModel& disk) {
    dos::Services* before = dos::set_services(&disk);
    ProgramRun run = run_in_process(empty_.path(), kExampleArgs, kExamplePassword.c_str());
    dos::set_services(before);
    return run;
  }

  TempDir example_;
  TempDir empty_;  // the working directory; the disk model stands in for it
  DiskModel::Files inputs_;
};

TEST_P(Crash, AtEveryCallTheNameHoldsTheWholeFileOrNothing) {
  const bool hidden_names = GetParam();
  DiskModel fault_free(inputs_, hidden_names);
  const ProgramRun good = convert(fault_free);
  ASSERT_EQ(good.status, 0) << good.errors;
  const std::uint32_t k = fault_free.calls();
  const DiskModel::Files ended = fault_free.after_crash(false);
  ASSERT_EQ(ended.count("NEW.USR"), 1u) << "a success the disk does not hold";
  const std::string whole = ended.at("NEW.USR");
  ASSERT_EQ(whole.size() % 400, 0u);
  ASSERT_GT(whole.size(), 400u * 30);

  // The last round crashes after the run has ended and reported success.
  for (std::uint32_t n = 1; n <= k + 1; ++n) {
    DiskModel disk(inputs_, hidden_names);
    disk.crash_at(n);
    const ProgramRun run = convert(disk);
    ASSERT_EQ(disk.crashed(), n <= k);
    for (bool written_back : {false, true}) {
      SCOPED_TRACE("crash at call " + std::to_string(n) + " of " + std::to_string(k) +
                   (written_back ? ", entries written back" : ""));
      const DiskModel::Files found = disk.after_crash(written_back);
      for (const auto& [name, bytes] : inputs_)
        EXPECT_TRUE(found.count(name) == 1 && found.at(name) == bytes) << name;
      const bool named = found.count("NEW.USR") == 1;
      EXPECT_TRUE(!named || found.at("NEW.USR") == whole) << "the destination is not whole";
      EXPECT_TRUE(run.status != 0 || named) << "a success the disk does not hold";
      for (const auto& [name, bytes] : found) {
        // Only a file of the run's own, under a name no run trips over.
        EXPECT_TRUE(inputs_.count(name) == 1 || name == "NEW.USR" ||
                    (hidden_names && name.starts_with(".OWN")))
            << name;
      }
      if (named) continue;
      DiskModel later(found, hidden_names);
      const ProgramRun again = convert(later);
      EXPECT_EQ(again.status, 0) << again.errors;
      EXPECT_EQ(again.output, good.output);
      EXPECT_TRUE(later.after_crash(false).at("NEW.USR") == whole);
    }
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(OwnFile, Crash, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "HiddenName" : "Unnamed");
});

}  // namespace
