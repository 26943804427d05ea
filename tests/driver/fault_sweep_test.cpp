// Every file service call of a whole conversion, failed in turn: the program
// either absorbs the fault and writes the same destination, or stops with the
// message of the step that failed, the source untouched and the destination,
// if any, a prefix of the right one.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "dos/fault.h"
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
  };
  std::vector<Call> calls;

  dos::Reply create(const char* path, std::uint16_t attributes) override {
    note(Service::Create);
    return ForwardingServices::create(path, attributes);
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

 private:
  void note(Service s) { calls.push_back({s, phase_}); }
  Phase phase_ = Phase::SourceExists;
  int searches_ = 0;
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

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_example(dir_));
    inputs_ = example_inputs(dir_);
    faults_.install();
  }
  void TearDown() override { faults_.uninstall(); }

  // One whole run with no destination before it and the faults that `plan` sets.
  template <typename Plan>
  ProgramRun convert(Plan plan) {
    std::filesystem::remove(dir_.file("NEW.USR"));
    faults_.reset();
    plan();
    return run_in_process(dir_.path(), kExampleArgs, kExamplePassword.c_str());
  }

  // What every run must leave behind, whatever happened in it.
  void expect_inputs_untouched_and_nothing_else() {
    for (const auto& [name, bytes] : inputs_)
      EXPECT_TRUE(dir_.read(name) == bytes) << name << " was changed";
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.insert(entry.path().filename().string());
    names.erase("NEW.USR");
    EXPECT_EQ(names, (std::set<std::string>{"USERS.DAT", "WC40.DES", "WCSEC.DES"}));
    EXPECT_TRUE(no_handle_left_open());
  }

  void expect_success(const ProgramRun& run) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, good_.output);
    EXPECT_TRUE(dir_.read("NEW.USR") == good_destination_) << "the destination differs";
  }

  void expect_failure_in(Phase phase, const ProgramRun& run) {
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
    if (phase != Phase::Conversion) {
      EXPECT_FALSE(destination) << "a destination was created";
    }
    if (destination) {
      EXPECT_TRUE(is_prefix(dir_.read("NEW.USR"), good_destination_))
          << "the destination is not a prefix of the right one";
    }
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

  // A failed close changes nothing the run looks at, and a failed search for
  // the destination only says what is true: it is not there.
  bool ignorable(std::size_t i) const {
    return trace_[i].service == Service::Close || trace_[i].phase == Phase::DestinationExists;
  }
  static bool retried(Service s) {
    return s == Service::Open || s == Service::Create || s == Service::Read ||
           s == Service::Write || s == Service::Lock;
  }

  TempDir dir_;
  dos::FaultInjector faults_;
  std::vector<std::pair<std::string, std::string>> inputs_;
  ProgramRun good_;
  std::string good_destination_;
  std::string good_progress_;
  std::vector<CallTrace::Call> trace_;
};

TEST_F(FaultSweep, EveryCallFailedInTurn) {
  ASSERT_NO_FATAL_FAILURE(run_fault_free());
  const std::size_t k = trace_.size();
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

      if (way.repeat == Repeat::FromThenOn) {
        std::size_t m = i;
        while (m < k && ignorable(m))
          ++m;
        if (m == k) {
          expect_success(run);
        } else {
          expect_failure_in(trace_[m].phase, run);
        }
      } else if (ignorable(i) ||
                 ((way.action <= 2 || way.code == 83) && retried(trace_[i].service))) {
        expect_success(run);
      } else if (run.status == 0) {
        // A plain open that fails is tried once more through the retry policy.
        EXPECT_EQ(trace_[i].service, Service::Open);
        expect_success(run);
      } else {
        expect_failure_in(trace_[i].phase, run);
      }
      expect_inputs_untouched_and_nothing_else();
      if (HasFailure()) return;
    }
  }
  std::cout << "[ sweep    ] K = " << k << " service calls, " << runs << " runs with a fault, "
            << absorbed << " absorbed, " << runs - absorbed << " stopped with an error\n";
  RecordProperty("service_calls", static_cast<int>(k));
  RecordProperty("runs", runs);
}

TEST_F(FaultSweep, TheFinalWriteOutDecides) {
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
  // Every whole buffer went out; the last part did not.
  EXPECT_EQ(dir_.read("NEW.USR"),
            good_destination_.substr(0, good_destination_.size() / 2048 * 2048));
  expect_inputs_untouched_and_nothing_else();
}

}  // namespace
