/*
 * Stands between the program and another set of DOS services and spoils chosen calls. Each counted
 * service method first calls count(), which advances the counters and looks for a plan that hits;
 * with no hit the call goes to the wrapped services through forwarded(), otherwise injected()
 * builds the failure or the transfer is shortened. The flag injected_last_ links the calls to
 * extended_error(): it records whether the latest failure came from here or from the wrapped
 * services. Plans refer to call numbers, so resetting the counts changes which future calls they
 * hit.
 */
#include "dos/fault.h"

#include <numeric>

#include "dos/errors.h"

namespace dos {

namespace {

// The low byte is the DOS function: CommitDirectory, 168h, becomes 68h and so shares the error
// list of Commit.
Function function_of(Service service) {
  return static_cast<Function>(static_cast<std::uint16_t>(service) & 0xFF);
}

}  // namespace

FaultInjector::FaultInjector(Services& inner) : ServicesWrapper(inner) {}

// Without this the services in force would still point at a destroyed object.
FaultInjector::~FaultInjector() {
  uninstall();
}

void FaultInjector::install() {
  // A second install would store this object as its own predecessor, and uninstall could then
  // never take it out of force.
  if (installed_) return;
  previous_ = set_services(this);
  installed_ = true;
}

void FaultInjector::uninstall() {
  if (!installed_) return;
  // Restores whatever was in force at install, so nested injectors must be uninstalled in reverse
  // order.
  set_services(previous_);
  installed_ = false;
}

void FaultInjector::fail(Service service, std::uint32_t call, std::uint16_t code,
                         std::uint8_t action, Repeat repeat) {
  // Plans add up rather than replace each other; when several hit the same call, the one added
  // first wins.
  plans_.push_back(Plan{service, call, repeat, false, code, action, 0});
}

void FaultInjector::fail(Service service, std::uint32_t call, std::uint16_t code, Repeat repeat) {
  fail(service, call, code, extended_error_for(code).action, repeat);
}

void FaultInjector::shorten(Service service, std::uint32_t call, std::uint16_t limit,
                            Repeat repeat) {
  plans_.push_back(Plan{service, call, repeat, true, 0, 0, limit});
}

void FaultInjector::clear_plan() {
  plans_.clear();
}

std::uint32_t FaultInjector::calls(Service service) const {
  auto it = counts_.find(service);
  return it == counts_.end() ? 0 : it->second;
}

// The plans stay, so a Once plan for call 2 can hit again on the second call after this.
void FaultInjector::reset_counts() {
  counts_.clear();
  faults_ = 0;
}

std::uint32_t FaultInjector::waited_hundredths() const {
  // The unsigned start value makes the sum wider than the 16-bit waits: two waits of 40000 give
  // 80000.
  return std::accumulate(waits_.begin(), waits_.end(), 0u);
}

// Leaves the injector in force if it was; only what it counts, plans and records starts afresh.
void FaultInjector::reset() {
  reset_counts();
  plans_.clear();
  waits_.clear();
  record_waits_ = true;
  on_wait_ = nullptr;
  version_ = 0;
  injected_last_ = false;
}

// Both counters advance even when nothing is planned. After an open and a read, a write is call 3
// of Any but call 1 of Write, so either numbering can hit it. The pointer returned leads into
// plans_ and holds only until the plans change.
const FaultInjector::Plan* FaultInjector::count(Service service) {
  const std::uint32_t own = ++counts_[service];
  const std::uint32_t any = ++counts_[Service::Any];
  for (const Plan& p : plans_) {
    if (p.service != service && p.service != Service::Any) continue;
    const std::uint32_t n = p.service == Service::Any ? any : own;
    if (n == p.call || (p.repeat == Repeat::FromThenOn && n > p.call)) {
      // A shortening plan concerns transfers only.
      if (p.shorten && service != Service::Read && service != Service::Write) continue;
      ++faults_;
      return &p;
    }
  }
  return nullptr;
}

// AX and the extended error may differ: a read failed with 33 returns 5 in AX, the default of its
// list, while extended_error() reports 33.
Reply FaultInjector::injected(Service service, const Plan& plan) {
  ExtendedError e = extended_error_for(plan.code);
  e.action = plan.action;
  injected_error_ = e;
  injected_last_ = true;
  Reply r;
  r.carry = true;
  r.ax = ax_error_for(function_of(service), plan.code);
  return r;
}

Reply FaultInjector::forwarded(Reply reply) {
  // After a real failure the wrapped services describe it.
  if (reply.carry) injected_last_ = false;
  return reply;
}

Reply FaultInjector::create(const char* path, std::uint16_t attributes) {
  if (const Plan* p = count(Service::Create)) return injected(Service::Create, *p);
  return forwarded(inner().create(path, attributes));
}

Reply FaultInjector::create_new(const char* path, std::uint16_t attributes) {
  if (const Plan* p = count(Service::CreateNew)) return injected(Service::CreateNew, *p);
  return forwarded(inner().create_new(path, attributes));
}

Reply FaultInjector::create_temporary(const char* path, std::uint8_t mode) {
  if (const Plan* p = count(Service::CreateTemporary)) {
    return injected(Service::CreateTemporary, *p);
  }
  return forwarded(inner().create_temporary(path, mode));
}

Reply FaultInjector::remove(const char* path) {
  if (const Plan* p = count(Service::Delete)) return injected(Service::Delete, *p);
  return forwarded(inner().remove(path));
}

// A failed naming leaves the file unnamed, as a refused one does.
Reply FaultInjector::name(std::int16_t handle, const char* path) {
  if (const Plan* p = count(Service::Name)) return injected(Service::Name, *p);
  return forwarded(inner().name(handle, path));
}

Reply FaultInjector::commit_directory(const char* path) {
  if (const Plan* p = count(Service::CommitDirectory)) {
    return injected(Service::CommitDirectory, *p);
  }
  return forwarded(inner().commit_directory(path));
}

Reply FaultInjector::open(const char* path, std::uint8_t mode) {
  if (const Plan* p = count(Service::Open)) return injected(Service::Open, *p);
  return forwarded(inner().open(path, mode));
}

Reply FaultInjector::close(std::int16_t handle) {
  if (const Plan* p = count(Service::Close)) {
    // The reply is dropped: even if the real close fails, the caller sees the planned error.
    inner().close(handle);
    return injected(Service::Close, *p);
  }
  return forwarded(inner().close(handle));
}

Reply FaultInjector::read(std::int16_t handle, void* buffer, std::uint16_t count_wanted) {
  if (const Plan* p = count(Service::Read)) {
    if (!p->shorten) return injected(Service::Read, *p);
    // The shortened read still reaches the wrapped services. A limit at or above the wanted count
    // changes nothing, yet the call counts as a fault.
    if (p->limit < count_wanted) count_wanted = p->limit;
  }
  return forwarded(inner().read(handle, buffer, count_wanted));
}

Reply FaultInjector::write(std::int16_t handle, const void* buffer, std::uint16_t count_wanted) {
  if (const Plan* p = count(Service::Write)) {
    if (!p->shorten) return injected(Service::Write, *p);
    // A write of nothing would set the end of the file: send one that
    // transfers nothing only when the caller asked for nothing.
    if (p->limit < count_wanted) {
      // Behind the short count stands a full disk, with no words of the host.
      injected_error_ = extended_error_for(ERR_HANDLE_DISK_FULL);
      // A short write returns with carry clear, so the flag is set here for a caller that notices
      // the low count and asks for the extended error. With limit 100 and 512 bytes wanted, 100
      // are passed on and the error reads 39.
      injected_last_ = true;
      // Carry clear and AX 0 say that nothing was written, without calling the wrapped write.
      if (p->limit == 0) return Reply{};
      Reply r = inner().write(handle, buffer, p->limit);
      // The real write failed as well, so its own error must replace the disk-full one.
      if (r.carry) injected_last_ = false;
      return r;
    }
  }
  return forwarded(inner().write(handle, buffer, count_wanted));
}

Reply FaultInjector::seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) {
  if (const Plan* p = count(Service::Seek)) return injected(Service::Seek, *p);
  return forwarded(inner().seek(handle, offset, origin));
}

Reply FaultInjector::duplicate(std::int16_t handle) {
  if (const Plan* p = count(Service::Duplicate)) return injected(Service::Duplicate, *p);
  return forwarded(inner().duplicate(handle));
}

Reply FaultInjector::find_first(const char* path, std::uint16_t attributes) {
  if (const Plan* p = count(Service::FindFirst)) return injected(Service::FindFirst, *p);
  return forwarded(inner().find_first(path, attributes));
}

ExtendedError FaultInjector::extended_error() {
  return injected_last_ ? injected_error_ : inner().extended_error();
}

// Locking and unlocking share one counter, so a lock followed by its unlock makes two calls.
Reply FaultInjector::lock(std::int16_t handle, std::uint32_t offset, std::uint32_t length,
                          bool unlock) {
  if (const Plan* p = count(Service::Lock)) return injected(Service::Lock, *p);
  return forwarded(inner().lock(handle, offset, length, unlock));
}

Reply FaultInjector::commit(std::int16_t handle) {
  if (const Plan* p = count(Service::Commit)) return injected(Service::Commit, *p);
  return forwarded(inner().commit(handle));
}

Reply FaultInjector::stamp(std::int16_t handle, FileStamp& stamp) {
  if (const Plan* p = count(Service::Stamp)) return injected(Service::Stamp, *p);
  return forwarded(inner().stamp(handle, stamp));
}

std::uint16_t FaultInjector::version() {
  return version_ != 0 ? version_ : inner().version();
}

void FaultInjector::wait_hundredths(std::uint16_t n) {
  if (!record_waits_) {
    inner().wait_hundredths(n);
    return;
  }
  waits_.push_back(n);
  // Runs after the wait is stored, so the first call receives 1; clearing the waits starts the
  // numbering again.
  if (on_wait_) on_wait_(waits_.size());
}

}  // namespace dos
