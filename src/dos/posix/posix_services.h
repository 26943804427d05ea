// The POSIX host behind the DOS services. Its members are defined by
// concern: opening and the process's devices (host.cpp), paths and naming
// (naming.cpp), transfers and locks (transfers.cpp), the directory search
// (search.cpp).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "dos/host_common.h"
#include "dos/posix/errno_to_dos.h"
#include "dos/posix/host_file.h"
#include "dos/posix/paths.h"

namespace dos::posix {

class PosixServices final : public HostServices {
 public:
  PosixServices();

  Reply create(const char* path, std::uint16_t attributes) override;
  Reply create_new(const char* path, std::uint16_t attributes) override;
  Reply remove(const char* path) override;
  Reply commit_directory(const char* path) override;
  Reply find_first(const char* path, std::uint16_t attributes) override;
  std::string host_error_text(std::int32_t host_error) override;
  std::uint32_t tick_count() override;
  EnvironmentValue environment(const char* name, std::string& value) override;
  void wait_hundredths(std::uint16_t n) override;

 private:
  Reply open_file(const char* path, const Mode& mode) override;
  Reply make_temporary(const char* path, const Mode& mode) override;
  Reply give_name(OpenFile& f, const char* path) override;
  std::uint16_t release(OpenFile& f) override;
  std::uint16_t file_size(OpenFile& f, std::int64_t& size) override;
  std::uint16_t lock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) override;
  void unlock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) override;
  std::uint16_t flush(OpenFile& f) override;
  std::uint16_t file_stamp(OpenFile& f, FileStamp& stamp) override;
  std::int64_t transfer(OpenFile& f, unsigned char* data, std::size_t count, std::int64_t offset,
                        bool writing, std::int32_t& error) override;
  bool write_in_background(OpenFile& f, GatheredWrites::Piece& piece) override;
  void wait_for_background(OpenFile& f) override;
  std::int32_t set_end(OpenFile& f, std::int64_t offset) override;
  bool locked_by_another(OpenFile& f, std::int64_t start, std::int64_t length) override;
  std::int64_t read_ahead(OpenFile& f, unsigned char* data, std::uint32_t count) override;
  // read_ahead beyond the window, or where the lease may be gone.
  std::int64_t read_ahead_window(HostFile& h, unsigned char* data, std::uint32_t count);
  Reply device_transfer(OpenFile& f, std::int16_t handle, unsigned char* data, std::uint16_t count,
                        bool writing) override;
  std::uint16_t dos_error(std::int32_t host_error, Function function) const override {
    return dos_error_for_errno(host_error, function);
  }
  bool disk_full(std::int32_t host_error) const override { return posix::disk_full(host_error); }

  Reply fail_errno(Function function, int err) {
    return fail(function, dos_error_for_errno(err, function), err);
  }
  // Where a create (3Ch or 5Bh) puts its file: 0, or the DOS error for
  // attributes it does not take, a path that names no directory or a name
  // with wildcards. Case twins at the last component are the caller's.
  std::uint16_t place_of_new_file(const char* path, std::uint16_t attributes, ResolvedPath& r);
  // The failure for a path that names nothing: `code`, and the entries
  // behind it when they are case twins.
  Reply fail_path(Function function, const ResolvedPath& r, std::uint16_t code);
  // A new directory of the stand-in's own inside `directory` (empty for the
  // current one); 0 or the DOS error, with the host's in host_error_.
  std::uint16_t make_own_directory(const std::string& directory, OwnDirectory& own);
  // Takes the sharing lock of a new open; 0 or the DOS error.
  std::uint16_t take_share_lock(HostFile& f, bool exclusive);
  void fill_transfer_area(const std::string& name, const struct stat& st, std::uint8_t attr);
};

}  // namespace dos::posix
