// An interrupt at every service call of a whole conversion, each of the
// four signals, both ways the host makes the run's file: until the run
// names its file, the file goes, the note is said on a line of its own and
// the status is 128 + the signal's number; from the naming on (the steps
// right after the source is found unchanged) the run finishes and reports
// its success.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "dos/posix/temporaries.h"
#include "driver/command_line.h"
#include "support/example_run.h"
#include "support/forwarding_services.h"
#include "support/process.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

// What the child counted, in memory it shares with the test.
struct Counts {
  std::uint32_t calls = 0;
  std::uint32_t run_begins = 0;  // the run's open of the source
  std::uint32_t naming = 0;      // the naming of the run's file
  std::uint32_t last_stamp = 0;  // the source found as it was, the last step before the naming
};

Counts* shared_counts() {
  static Counts* counts = [] {
    void* p =
        ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : new (p) Counts;
  }();
  return counts;
}

// Counts the file service calls; the one numbered `strike_at` first gets
// the signal.
class Striking : public ForwardingServices {
 public:
  Striking(int signal, std::uint32_t at) : signal_number(signal), strike_at(at) {
    *shared_counts() = Counts{};
  }
  const int signal_number;
  const std::uint32_t strike_at;

  dos::Reply create_temporary(const char* path, std::uint8_t mode) override {
    return call([&] { return ForwardingServices::create_temporary(path, mode); });
  }
  dos::Reply remove(const char* path) override {
    return call([&] { return ForwardingServices::remove(path); });
  }
  dos::Reply name(std::int16_t handle, const char* path) override {
    Counts& c = *shared_counts();
    if (c.naming == 0) c.naming = c.calls + 1;
    return call([&] { return ForwardingServices::name(handle, path); });
  }
  dos::Reply commit_directory(const char* path) override {
    return call([&] { return ForwardingServices::commit_directory(path); });
  }
  dos::Reply open(const char* path, std::uint8_t mode) override {
    if (std::string(path) == "WCSEC.DES") security_opened_ = true;
    Counts& c = *shared_counts();
    if (std::string(path) == "USERS.DAT" && security_opened_ && c.run_begins == 0) {
      c.run_begins = c.calls + 1;
    }
    return call([&] { return ForwardingServices::open(path, mode); });
  }
  dos::Reply close(std::int16_t handle) override {
    return call([&] { return ForwardingServices::close(handle); });
  }
  dos::Reply read(std::int16_t handle, void* buffer, std::uint16_t count) override {
    return call([&] { return ForwardingServices::read(handle, buffer, count); });
  }
  dos::Reply write(std::int16_t handle, const void* buffer, std::uint16_t count) override {
    return call([&] { return ForwardingServices::write(handle, buffer, count); });
  }
  dos::Reply seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) override {
    return call([&] { return ForwardingServices::seek(handle, offset, origin); });
  }
  dos::Reply find_first(const char* path, std::uint16_t attributes) override {
    return call([&] { return ForwardingServices::find_first(path, attributes); });
  }
  dos::Reply lock(std::int16_t handle, std::uint32_t offset, std::uint32_t length,
                  bool unlock) override {
    return call([&] { return ForwardingServices::lock(handle, offset, length, unlock); });
  }
  dos::Reply commit(std::int16_t handle) override {
    return call([&] { return ForwardingServices::commit(handle); });
  }
  dos::Reply stamp(std::int16_t handle, dos::FileStamp& stamp) override {
    shared_counts()->last_stamp = shared_counts()->calls + 1;
    return call([&] { return ForwardingServices::stamp(handle, stamp); });
  }

 private:
  template <typename Call>
  dos::Reply call(Call forward) {
    if (++shared_counts()->calls == strike_at) ::kill(::getpid(), signal_number);
    return forward();
  }
  bool security_opened_ = false;
};

class InterruptSweep : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { ASSERT_TRUE(make_example(dir_)); }

  // The program's entry logic in a child process readied as the program
  // readies itself, with `services` in force.
  ProgramRun run(Striking& services) {
    return run_forked([&] {
      if (::chdir(dir_.path().c_str()) != 0) return 126;
      ::setenv("TARNVALE_SYSOP_PASSWORD", kExamplePassword.c_str(), 1);
      for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::signal(s, SIG_DFL);
      dos::posix::use_named_temporaries_only(GetParam());
      dos::prepare_process();
      dos::set_services(&services);
      reset_program_state();
      std::vector<std::string> args = {"tarnvale", "users.dat", "new.usr"};
      std::vector<char*> argv;
      for (std::string& a : args)
        argv.push_back(a.data());
      argv.push_back(nullptr);
      return run_tarnvale(3, argv.data());
    });
  }

  TempDir dir_;
};

TEST_P(InterruptSweep, AtEveryCall) {
  const std::vector<std::pair<std::string, std::string>> inputs = example_inputs(dir_);
  const std::vector<std::string> input_names = {"USERS.DAT", "WC40.DES", "WCSEC.DES"};
  ASSERT_NE(shared_counts(), nullptr);
  Striking traced(0, 0);
  const ProgramRun good = run(traced);
  ASSERT_EQ(good.status, 0) << good.errors;
  const Counts counted = *shared_counts();
  const std::string good_destination = dir_.read("NEW.USR");
  std::remove(dir_.file("NEW.USR").c_str());
  ASSERT_GT(counted.run_begins, 0u);
  ASSERT_GT(counted.last_stamp, counted.run_begins);
  ASSERT_GT(counted.naming, counted.last_stamp);
  const std::string progress =
      good.output.substr(kBanner.size(), good.output.size() - kBanner.size() - 2);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    for (std::uint32_t n = 1; n <= counted.calls; ++n) {
      SCOPED_TRACE("signal " + std::to_string(signal_number) + " at call " + std::to_string(n) +
                   " of " + std::to_string(counted.calls));
      Striking striking(signal_number, n);
      const ProgramRun o = run(striking);
      if (n > counted.last_stamp) {
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.output, good.output);
        EXPECT_TRUE(
            is_summary(o.errors, "tarnvale: 43 users written to new.usr, 7 source records skipped"))
            << o.errors;
        EXPECT_TRUE(dir_.read("NEW.USR") == good_destination);
        std::remove(dir_.file("NEW.USR").c_str());
      } else {
        EXPECT_EQ(o.status, 128 + signal_number);
        EXPECT_EQ(o.errors, n >= counted.run_begins
                                ? "tarnvale: interrupted; nothing written to new.usr\n"
                                : "");
        // What was shown of the progress, and its line ended.
        ASSERT_TRUE(o.output.starts_with(kBanner)) << o.output;
        const std::string shown = o.output.substr(kBanner.size());
        EXPECT_TRUE(shown.empty() || (shown.ends_with("\n") &&
                                      is_prefix(shown.substr(0, shown.size() - 1), progress)))
            << shown;
      }
      EXPECT_EQ(dir_.names(), input_names);
      if (HasFailure()) return;
    }
  }
  for (const auto& [name, bytes] : inputs)
    EXPECT_TRUE(dir_.read(name) == bytes) << name << " was changed";
}

INSTANTIATE_TEST_SUITE_P(OwnFile, InterruptSweep, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "OwnDirectory" : "Unnamed");
});

}  // namespace

#endif  // _WIN32
