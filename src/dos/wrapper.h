// Services that pass every call on to others: the base of anything that
// stands between the program and the host (the fault injector, test
// wrappers), which then overrides only the calls it changes.
#pragma once

#include "dos/dos.h"

namespace dos {

// Holds a reference to another Services object and hands it each call with the arguments
// unchanged, returning its reply as it came. As the wrapped object may itself be a wrapper, layers
// can be stacked: a call enters at the outermost and goes down until a layer answers it. The
// forwarding methods don't call one another, so overriding create leaves create_new and
// create_temporary as they were.
class ServicesWrapper : public Services {
 public:
  // The wrapped object is not owned and must outlive this one.
  explicit ServicesWrapper(Services& inner = host_services()) : inner_(inner) {}

  Reply create(const char* path, std::uint16_t attributes) override {
    return inner_.create(path, attributes);
  }
  Reply create_new(const char* path, std::uint16_t attributes) override {
    return inner_.create_new(path, attributes);
  }
  Reply create_temporary(const char* path, std::uint8_t mode) override {
    return inner_.create_temporary(path, mode);
  }
  Reply remove(const char* path) override { return inner_.remove(path); }
  Reply name(std::int16_t handle, const char* path) override { return inner_.name(handle, path); }
  Reply commit_directory(const char* path) override { return inner_.commit_directory(path); }
  Reply open(const char* path, std::uint8_t mode) override { return inner_.open(path, mode); }
  Reply close(std::int16_t handle) override { return inner_.close(handle); }
  Reply read(std::int16_t handle, void* buffer, std::uint16_t count) override {
    return inner_.read(handle, buffer, count);
  }
  Reply write(std::int16_t handle, const void* buffer, std::uint16_t count) override {
    return inner_.write(handle, buffer, count);
  }
  Reply seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) override {
    return inner_.seek(handle, offset, origin);
  }
  Reply duplicate(std::int16_t handle) override { return inner_.duplicate(handle); }
  // The pointer is passed down and not kept here, so a derived class that needs the area in its
  // own find_first must record it in an override of this.
  void set_transfer_area(std::uint8_t* area) override { inner_.set_transfer_area(area); }
  Reply find_first(const char* path, std::uint16_t attributes) override {
    return inner_.find_first(path, attributes);
  }
  // Answers from the wrapped object, which knows nothing of a failure made up in a derived class;
  // one that fails a call itself must override this too.
  ExtendedError extended_error() override { return inner_.extended_error(); }
  // Locking and unlocking both come through here, so an override must look at `unlock` to tell
  // them apart.
  Reply lock(std::int16_t handle, std::uint32_t offset, std::uint32_t length,
             bool unlock) override {
    return inner_.lock(handle, offset, length, unlock);
  }
  Reply commit(std::int16_t handle) override { return inner_.commit(handle); }
  Reply stamp(std::int16_t handle, FileStamp& stamp) override {
    return inner_.stamp(handle, stamp);
  }
  Reply shortfalls(std::int16_t handle, Shortfalls& shortfalls) override {
    return inner_.shortfalls(handle, shortfalls);
  }
  std::uint16_t version() override { return inner_.version(); }
  std::uint32_t tick_count() override { return inner_.tick_count(); }
  void wait_hundredths(std::uint16_t n) override { inner_.wait_hundredths(n); }
  std::string host_error_text(std::int32_t host_error) override {
    return inner_.host_error_text(host_error);
  }
  EnvironmentValue environment(const char* name, std::string& value) override {
    return inner_.environment(name, value);
  }

 protected:
  // Lets an override reach the wrapped object directly; calling its own method by name there would
  // recurse.
  Services& inner() { return inner_; }

 private:
  Services& inner_;
};

}  // namespace dos
