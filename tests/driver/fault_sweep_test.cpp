// Every file service call of a whole conversion, failed in turn: the program
// either absorbs the fault and writes the same destination, or stops with the
// message of the step that failed, the source untouched and nothing at the
// destination's name, nor any file of the run's own, left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "dos/fault.h"
#ifndef _WIN32
#include "dos/posix/temporaries.h"
#endif
#include "support/example_run.h"
#include "support/forwarding_services.h"
#include "support/in_process.h"
#include "support/process.h"
#include "support/program_state.h"
#include "support/temp_dir.h"

namespace {

using dos::Repeat;
using dos::Service;

// The steps of a run, in the order the program takes them.
enum class Phase { SourceExists, DestinationExists, SourceDescription, Security, Conversion };

// Notes, for every counted call, its service and the step it belongs to.
class CallTrace : public ForwardingServices {
 public:
  using ForwardingServices::ForwardingServices;

  struct Call {
    Service service;
    Phase phase;
    bool destination = false;  // a close of the destination
  };
  std::vector<Call> calls;

  dos::Reply create(const char* path, std::uint16_t attributes) override {
    note(Service::Create);
    return ForwardingServices::create(path, attributes);
  }
  dos::Reply create_new(const char* path, std::uint16_t attributes) override {
    note(Service::CreateNew);
    return ForwardingServices::create_new(path, attributes);
  }
  dos::Reply create_temporary(const char* path, std::uint8_t mode) override {
    note(Service::CreateTemporary);
    dos::Reply r = ForwardingServices::create_temporary(path, mode);
    if (!r.carry) destination_ = static_cast<std::int16_t>(r.ax);
    return r;
  }
  dos::Reply remove(const char* path) override {
    note(Service::Delete);
    return ForwardingServices::remove(path);
  }
  dos::Reply name(std::int16_t handle, const char* path) override {
    note(Service::Name);
    return ForwardingServices::name(handle, path);
  }
  dos::Reply commit_directory(const char* path) override {
    note(Service::CommitDirectory);
    return ForwardingServices::commit_directory(path);
  }
  dos::Reply open(const char* path, std::uint8_t mode) override {
    const std::string p = path;
    if (p == "WC40.DES") phase_ = Phase::SourceDescription;
    if (p == "WCSEC.DES") phase_ = Phase::Security;
    if (p == "USERS.DAT" && phase_ == Phase::Security) phase_ = Phase::Conversion;
    note(Service::Open);
    return ForwardingServices::open(path, mode);
  }
  dos::Reply close(std::int16_t handle) override {
    note(Service::Close);
    if (handle == destination_) {
      calls.back().destination = true;
      destination_ = -1;
    }
    return ForwardingServices::close(handle);
  }
  dos::Reply read(std::int16_t handle, void* buffer, std::uint16_t count) override {
    note(Service::Read);
    return ForwardingServices::read(handle, buffer, count);
  }
  dos::Reply write(std::int16_t handle, const void* buffer, std::uint16_t count) override {
    note(Service::Write);
    return ForwardingServices::write(handle, buffer, count);
  }
  dos::Reply seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) override {
    note(Service::Seek);
    return ForwardingServices::seek(handle, offset, origin);
  }
  dos::Reply duplicate(std::int16_t handle) override {
    note(Service::Duplicate);
    return ForwardingServices::duplicate(handle);
  }
  dos::Reply find_first(const char* path, std::uint16_t attributes) override {
    if (phase_ == Phase::SourceExists && searches_++ == 1) phase_ = Phase::DestinationExists;
    note(Service::FindFirst);
    return ForwardingServices::find_first(path, attributes);
  }
  dos::Reply lock(std::int16_t handle, std::uint32_t offset, std::uint32_t length,
                  bool unlock) override {
    note(Service::Lock);
    return ForwardingServices::lock(handle, offset, length, unlock);
  }
  dos::Reply commit(std::int16_t handle) override {
    note(Service::Commit);
    return ForwardingServices::commit(handle);
  }
  dos::Reply stamp(std::int16_t handle, dos::FileStamp& stamp) override {
    note(Service::Stamp);
    return ForwardingServices::stamp(handle, stamp);
  }

 private:
  void note(Service s) { calls.push_back({s, phase_}); }
  Phase phase_ = Phase::SourceExists;
  int searches_ = 0;
  std::int16_t destination_ = -1;
};

// How the n-th call is failed.
struct Way {
  const char* name;
  std::uint16_t code;
  std::uint8_t action;
  Repeat repeat;
};
const Way kRetryableOnce{"retryable once", 32, 2, Repeat::Once};
const Way kRetryableFromThenOn{"retryable from then on", 33, 2, Repeat::FromThenOn};
const Way kFatalOnce{"not retryable once", 5, 3, Repeat::Once};
// DOS failed the call after its critical-error handling: retried whatever
// the action says.
const Way kCriticalOnce{"critical error once", 83, 3, Repeat::Once};

// Both ways the host makes the run's file: unnamed, and where the file
// system has no unnamed files, in a directory of its own.
class FaultSweep : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_example(dir_));
    inputs_ = example_inputs(dir_);
#ifndef _WIN32
    dos::posix::use_named_temporaries_only(GetParam());
#endif
    faults_.install();
  }
  void TearDown() override {
    faults_.uninstall();
#ifndef _WIN32
    dos::posix::use_named_temporaries_only(false);
#endif
  }

  // One whole run with no destination before it and the faults that `plan` sets.
  template <typename Plan>
  ProgramRun convert(Plan plan) {
    std::filesystem::remove(dir_.file("NEW.USR"));
    faults_.reset();
    plan();
    return run_in_process(dir_.path(), kExampleArgs, kExamplePassword.c_str());
  }

  // What every run must leave behind, whatever happened in it: the inputs
  // as they were, and nothing else but a successful run's destination.
  // Only when every service fails from some point after the naming on does
  // the removal of the named file fail too; that file is then whole.
  void expect_inputs_untouched_and_nothing_else(const ProgramRun& run,
                                                bool removal_failed = false) {
    for (const auto& [name, bytes] : inputs_)
      EXPECT_TRUE(dir_.read(name) == bytes) << name << " was changed";
    std::vector<std::string> expected{"USERS.DAT", "WC40.DES", "WCSEC.DES"};
    if (run.status == 0 || removal_failed) expected.insert(expected.begin(), "NEW.USR");
    if (removal_failed) {
      EXPECT_TRUE(dir_.read("NEW.USR") == good_destination_);
    }
    EXPECT_EQ(dir_.names(), expected);
    EXPECT_TRUE(no_handle_left_open());
  }

  void expect_success(const ProgramRun& run) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, good_.output);
    EXPECT_TRUE(dir_.read("NEW.USR") == good_destination_) << "the destination differs";
  }

  void expect_failure_in(Phase phase, const ProgramRun& run, bool removal_failed = false) {
    EXPECT_EQ(run.status, 1);
    const bool destination = dir_.exists("NEW.USR");
    switch (phase) {
      case Phase::SourceExists:
        EXPECT_EQ(run.output,
                  kBanner + "Error!  Source Users File Doesn't Exist!\n        (USERS.DAT)\n\n");
        break;
      case Phase::DestinationExists:
        EXPECT_EQ(run.output, kBanner +
                                  "Error!  Drovane Destination Users File Already Exists!\n"
                                  "        (NEW.USR)\n\n");
        break;
      case Phase::SourceDescription:
        EXPECT_EQ(run.output, kBanner + "Error!  WC40.DES is missing or invalid format.\n\n");
        break;
      case Phase::Security:
        EXPECT_EQ(run.output, kBanner + "Error!  WCSEC.DES is missing or invalid format.\n\n");
        break;
      case Phase::Conversion:
        EXPECT_TRUE(is_conversion_error(run.output, good_progress_)) << run.output;
        break;
    }
    EXPECT_EQ(destination, removal_failed) << "a destination was left";
  }

  // The fault-free run, traced.
  void run_fault_free() {
    CallTrace trace(faults_);
    dos::set_services(&trace);
    good_ = convert([] {});
    dos::set_services(&faults_);
    ASSERT_EQ(good_.status, 0) << good_.output;
    trace_ = trace.calls;
    ASSERT_EQ(trace_.size(), faults_.calls());
    good_destination_ = dir_.read("NEW.USR");
    ASSERT_EQ(good_destination_.size() % 400, 0u);
    ASSERT_GT(good_destination_.size(), 400u * 30);
    good_progress_ = good_.output.substr(kBanner.size(), good_.output.size() - kBanner.size() - 1);
  }

  // A failed close of a file only read changes nothing the run looks at, and
  // a failed search for the destination only says what is true: it is not
  // there. The destination's own close counts.
  bool ignorable(std::size_t i) const {
    return (trace_[i].service == Service::Close && !trace_[i].destination) ||
           trace_[i].phase == Phase::DestinationExists;
  }
  // Whether the run just made tried a failed call again: the retry policy
  // waits a quarter of a second before each new attempt, and a fault that
  // hit one call once is waited out by one attempt more.
  bool retried() const {
    const std::vector<std::uint16_t>& waits = faults_.waits();
    EXPECT_TRUE(waits.empty() || waits == std::vector<std::uint16_t>{25})
        << waits.size() << " waits for one fault";
    return !waits.empty();
  }
  // Every read and write of the run goes through the stream, which retries
  // them all: a conflict that passes must never stop a conversion.
  static bool transfer(Service s) {
    return s == Service::Read || s == Service::Write;
  }

  TempDir dir_;
  dos::FaultInjector faults_;
  std::vector<std::pair<std::string, std::string>> inputs_;
  ProgramRun good_;
  std::string good_destination_;
  std::string good_progress_;
  std::vector<CallTrace::Call> trace_;
};

TEST_P(FaultSweep, EveryCallFailedInTurn) {
  ASSERT_NO_FATAL_FAILURE(run_fault_free());
  const std::size_t k = trace_.size();
  std::size_t naming = 0;
  for (std::size_t i = 0; i < k; ++i) {
    if (trace_[i].service == Service::Name) naming = i;
  }
  ASSERT_NE(naming, 0u);
  int runs = 0;
  int absorbed = 0;
  for (const Way& way : {kRetryableOnce, kRetryableFromThenOn, kFatalOnce, kCriticalOnce}) {
    for (std::size_t n = 1; n <= k; ++n) {
      const std::size_t i = n - 1;
      SCOPED_TRACE(std::string(way.name) + ", call " + std::to_string(n) + " of " +
                   std::to_string(k));
      ProgramRun run = convert([&] {
        faults_.fail(Service::Any, static_cast<std::uint32_t>(n), way.code, way.action, way.repeat);
      });
      ++runs;
      absorbed += run.status == 0 ? 1 : 0;
      ASSERT_GE(faults_.faults(), 1u);

      bool removal_failed = false;
      const bool passing = way.action <= 2 || way.code == 83;
      if (way.repeat == Repeat::FromThenOn) {
        std::size_t m = i;
        while (m < k && ignorable(m))
          ++m;
        removal_failed = m > naming && m < k;
        if (m == k) {
          expect_success(run);
        } else {
          expect_failure_in(trace_[m].phase, run, removal_failed);
        }
      } else {
        if (!passing) {
          // DOS says not to retry: the policy gives up at once, without a wait.
          EXPECT_TRUE(faults_.waits().empty());
        }
        if (passing && transfer(trace_[i].service)) {
          EXPECT_TRUE(retried()) << "a passing conflict on a transfer was not waited out";
          expect_success(run);
        } else if (ignorable(i) || retried()) {
          expect_success(run);
        } else if (run.status == 0) {
          // A plain open that fails is tried once more through the retry
          // policy; the stream's move to its position after its last write is
          // followed by nothing that depends on it.
          EXPECT_TRUE(trace_[i].service == Service::Open ||
                      (trace_[i].service == Service::Seek && i + 1 < k &&
                       (trace_[i + 1].service == Service::Commit ||
                        trace_[i + 1].service == Service::Name)));
          expect_success(run);
        } else {
          expect_failure_in(trace_[i].phase, run);
        }
      }
      expect_inputs_untouched_and_nothing_else(run, removal_failed);
      if (HasFailure()) return;
    }
  }
  std::cout << "[ sweep    ] K = " << k << " service calls, " << runs << " runs with a fault, "
            << absorbed << " absorbed, " << runs - absorbed << " stopped with an error\n";
  RecordProperty("service_calls", static_cast<int>(k));
  RecordProperty("runs", runs);
}

TEST_P(FaultSweep, TheFinalWriteOutDecides) {
  ASSERT_NO_FATAL_FAILURE(run_fault_free());
  std::uint32_t last_write = 0;
  for (std::size_t i = 0; i < trace_.size(); ++i) {
    if (trace_[i].service == Service::Write) last_write = static_cast<std::uint32_t>(i + 1);
  }
  ProgramRun run = convert([&] { faults_.fail(Service::Any, last_write, 29, 3); });  // write fault
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, kBanner + good_progress_ +
                            "\nError!  Converting Users File!\n        (USERS.DAT)\n        "
                            "(NEW.USR)\n\n");
  expect_inputs_untouched_and_nothing_else(run);
}

// The steps that put the destination in place, each failed once and for
// good: a conversion error, and nothing left at the name or beside it.
TEST_P(FaultSweep, EachStepOfPuttingTheDestinationInPlaceCounts) {
  ASSERT_NO_FATAL_FAILURE(run_fault_free());
  // The destination's close, counted among the closes.
  std::uint32_t destination_close = 0;
  for (std::uint32_t i = 0, closes = 0; i < trace_.size(); ++i) {
    if (trace_[i].service == Service::Close) ++closes;
    if (trace_[i].destination) destination_close = closes;
  }
  ASSERT_NE(destination_close, 0u);
  struct Step {
    const char* what;
    Service service;
    std::uint32_t call;
  };
  const Step steps[] = {
      {"creating the file of its own", Service::CreateTemporary, 1},
      {"committing", Service::Commit, 1},
      {"naming", Service::Name, 1},
      {"committing the directory", Service::CommitDirectory, 1},
      {"closing", Service::Close, destination_close},
  };
  for (const Step& step : steps) {
    for (Repeat repeat : {Repeat::Once, Repeat::FromThenOn}) {
      SCOPED_TRACE(std::string(step.what) + (repeat == Repeat::Once ? ", once" : ", from then on"));
      // A device failure: no retry policy makes it go away.
      ProgramRun run = convert([&] { faults_.fail(step.service, step.call, 31, 4, repeat); });
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(is_conversion_error(run.output, good_progress_)) << run.output;
      expect_inputs_untouched_and_nothing_else(run);
    }
  }
}

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(OwnFile, FaultSweep, ::testing::Values(true),
                         [](const auto&) { return std::string("Hidden"); });
#else
INSTANTIATE_TEST_SUITE_P(OwnFile, FaultSweep, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "OwnDirectory" : "Unnamed");
});
#endif

}  // namespace
