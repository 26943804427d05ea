// Fault injection for the DOS services: a stand-in for the stand-in that
// forwards every call to the services it wraps, counts the file service
// calls, fails the ones its plan names and records the waits instead of
// waiting. Nothing uses it unless it is put in force, so it costs nothing
// otherwise.
//
//   dos::FaultInjector faults;   // wraps the host's services
//   faults.install();            // in force until uninstall() or destruction
//   faults.fail(dos::Service::Read, 2, 33, 2, dos::Repeat::FromThenOn);
//   ... run the code under test ...
//   faults.calls(dos::Service::Read); faults.waits();
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "dos/dos.h"
#include "dos/errors.h"
#include "dos/wrapper.h"

namespace dos {

// The file services that are counted and can be failed. `Any` stands for
// all of them together: create, create new, create a file of its own,
// delete, name, open, close, read, write, seek, duplicate, find first, lock
// (and unlock), commit, directory commit and stamp. The transfer area, the extended
// error, the shortfalls, the version, the tick count, the wait and the host's
// error words are not counted.
//
// Each service is the DOS function whose error list it answers with; the
// stand-in's own services that share a function are told apart above the
// low byte.
enum class Service : std::uint16_t {
  Create = static_cast<std::uint16_t>(Function::Create),
  CreateNew = static_cast<std::uint16_t>(Function::CreateNew),
  CreateTemporary = static_cast<std::uint16_t>(Function::CreateTemporary),
  Delete = static_cast<std::uint16_t>(Function::Delete),
  Name = static_cast<std::uint16_t>(Function::Rename),
  CommitDirectory = 0x100 | static_cast<std::uint16_t>(Function::Commit),
  Open = static_cast<std::uint16_t>(Function::Open),
  Close = static_cast<std::uint16_t>(Function::Close),
  Read = static_cast<std::uint16_t>(Function::Read),
  Write = static_cast<std::uint16_t>(Function::Write),
  Seek = static_cast<std::uint16_t>(Function::Seek),
  Duplicate = static_cast<std::uint16_t>(Function::Duplicate),
  FindFirst = static_cast<std::uint16_t>(Function::FindFirst),
  Lock = static_cast<std::uint16_t>(Function::Lock),
  Commit = static_cast<std::uint16_t>(Function::Commit),
  Stamp = static_cast<std::uint16_t>(Function::FileTime),
  Any = 0xFFFF,
};

// Whether a planned fault hits only the named call or that call and every
// later one.
enum class Repeat : std::uint8_t { Once, FromThenOn };

class FaultInjector final : public ServicesWrapper {
 public:
  explicit FaultInjector(Services& inner = host_services());
  ~FaultInjector() override;
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  // Puts the injector in force (dos::set_services) and back out again.
  void install();
  void uninstall();

  // Makes call number `call` (counted from 1 since the last reset) of
  // `service` fail with DOS error `code` and suggested action `action`: the
  // call does not reach the wrapped services, it returns carry set with the
  // code its function puts in AX, and extended_error() then reports `code`,
  // its class and locus from DOS's table and `action`. An injected close
  // still closes the handle, so that a run with faults leaves none open.
  void fail(Service service, std::uint32_t call, std::uint16_t code, std::uint8_t action,
            Repeat repeat = Repeat::Once);
  // The same with the action DOS gives the code.
  void fail(Service service, std::uint32_t call, std::uint16_t code, Repeat repeat = Repeat::Once);
  // Makes read or write call number `call` transfer at most `limit` bytes,
  // as a full disk (write) or the end of the data (read) would.
  void shorten(Service service, std::uint32_t call, std::uint16_t limit,
               Repeat repeat = Repeat::Once);
  void clear_plan();

  // File service calls since the last reset, of one service or of all.
  std::uint32_t calls(Service service = Service::Any) const;
  // Calls that the plan failed or shortened since the last reset.
  std::uint32_t faults() const { return faults_; }
  void reset_counts();

  // Waits are recorded (in hundredths) and return at once unless recording
  // is switched off. `on_wait`, when set, runs at each recorded wait with
  // the number of waits so far, so that a test can act between attempts.
  const std::vector<std::uint16_t>& waits() const { return waits_; }
  std::uint32_t waited_hundredths() const;
  void clear_waits() { waits_.clear(); }
  void record_waits(bool on) { record_waits_ = on; }
  void on_wait(std::function<void(std::size_t)> action) { on_wait_ = std::move(action); }

  // The DOS version to report (major in the low byte, minor in the high
  // byte); 0 reports the wrapped services' own.
  void set_version(std::uint16_t version) { version_ = version; }

  // Counts, plan, waits, wait action, version and injected error back to
  // their start.
  void reset();

  Reply create(const char* path, std::uint16_t attributes) override;
  Reply create_new(const char* path, std::uint16_t attributes) override;
  Reply create_temporary(const char* path, std::uint8_t mode) override;
  Reply remove(const char* path) override;
  Reply name(std::int16_t handle, const char* path) override;
  Reply commit_directory(const char* path) override;
  Reply open(const char* path, std::uint8_t mode) override;
  Reply close(std::int16_t handle) override;
  Reply read(std::int16_t handle, void* buffer, std::uint16_t count) override;
  Reply write(std::int16_t handle, const void* buffer, std::uint16_t count) override;
  Reply seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) override;
  Reply duplicate(std::int16_t handle) override;
  Reply find_first(const char* path, std::uint16_t attributes) override;
  ExtendedError extended_error() override;
  Reply lock(std::int16_t handle, std::uint32_t offset, std::uint32_t length, bool unlock) override;
  Reply commit(std::int16_t handle) override;
  Reply stamp(std::int16_t handle, FileStamp& stamp) override;
  std::uint16_t version() override;
  void wait_hundredths(std::uint16_t n) override;

 private:
  struct Plan {
    Service service;
    std::uint32_t call;
    Repeat repeat;
    bool shorten;
    std::uint16_t code;
    std::uint8_t action;
    std::uint16_t limit;
  };
  // Counts the call; the plan that hits it, or null.
  const Plan* count(Service service);
  Reply injected(Service service, const Plan& plan);
  Reply forwarded(Reply reply);

  Services* previous_ = nullptr;
  bool installed_ = false;
  std::vector<Plan> plans_;
  std::map<Service, std::uint32_t> counts_;
  std::uint32_t faults_ = 0;
  bool injected_last_ = false;
  ExtendedError injected_error_;
  std::vector<std::uint16_t> waits_;
  bool record_waits_ = true;
  std::function<void(std::size_t)> on_wait_;
  std::uint16_t version_ = 0;
};

}  // namespace dos
