// What every host's services share: the handle table, the last error, the
// transfer area and the DOS rules around the system calls. A host derives
// from it and supplies the system calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/errors.h"
#include "dos/handle_table.h"

namespace dos {

class HostServices : public Services {
 public:
  // An open-mode byte taken apart, its private bit dropped: host handles are
  // never inherited.
  struct Mode {
    std::uint8_t byte;
    std::uint8_t access;
    std::uint8_t sharing;
  };

  Reply open(const char* path, std::uint8_t mode) override;
  Reply create_temporary(const char* path, std::uint8_t mode) override;
  Reply name(std::int16_t handle, const char* path) override;
  Reply close(std::int16_t handle) override;
  Reply read(std::int16_t handle, void* buffer, std::uint16_t count) override;
  Reply write(std::int16_t handle, const void* buffer, std::uint16_t count) override;
  Reply seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) override;
  Reply duplicate(std::int16_t handle) override;
  void set_transfer_area(std::uint8_t* area) override { transfer_area_ = area; }
  ExtendedError extended_error() override { return last_; }
  Reply lock(std::int16_t handle, std::uint32_t offset, std::uint32_t length, bool unlock) override;
  Reply commit(std::int16_t handle) override;
  Reply stamp(std::int16_t handle, FileStamp& stamp) override;
  Reply shortfalls(std::int16_t handle, Shortfalls& shortfalls) override;
  std::uint16_t version() override { return 5; }  // 5.00

 protected:
  // The system calls behind open, create_temporary and name, once the mode
  // and the handle have passed DOS's checks.
  virtual Reply open_file(const char* path, const Mode& mode) = 0;
  virtual Reply make_temporary(const char* path, const Mode& mode) = 0;
  // Only for a file of its own, not yet named.
  virtual Reply give_name(OpenFile& f, const char* path) = 0;

  // Carry set with the code `function` puts in AX; 59h reports `code` after,
  // with the host's own error behind it.
  Reply fail(Function function, std::uint16_t code, std::int32_t host_error = 0);
  // A write that moved fewer bytes than asked: 59h then reports a full disk
  // and the host's own error, if it gave one.
  void note_short_write(std::int32_t host_error);
  // Carry clear with `value` in AX (and DX:AX).
  static Reply done(std::uint32_t value) {
    Reply r;
    r.ax = static_cast<std::uint16_t>(value & 0xFFFF);
    r.value = value;
    return r;
  }
  // Gives a new open file the lowest free handle.
  Reply add_file(Function function, std::shared_ptr<OpenFile> f);
  // Puts a standard device in `handle`: input is opened for reading, the
  // rest for writing.
  void put_device(std::int16_t handle, std::shared_ptr<OpenFile> device);
  // What a create (3Ch) or an open (3Dh) is refused before the host is
  // asked: 0, or the DOS error.
  std::uint16_t create_refusal(std::uint16_t attributes) const;
  std::uint16_t open_refusal(std::uint8_t access, std::uint8_t sharing) const;
  // How many of `count` bytes a transfer at the file pointer may move: the
  // pointer never passes 2 GiB - 1.
  static std::uint32_t room_for(const OpenFile& f, std::uint16_t count) {
    const std::int64_t room = INT32_MAX - f.position;
    return count < room ? count : static_cast<std::uint32_t>(room);
  }

  // The system calls behind close, seek, lock and commit. Each returns 0 or
  // the DOS error for what the host reported.
  //
  // Closes the open file behind the last handle that named it.
  virtual std::uint16_t release(OpenFile& f) = 0;
  virtual std::uint16_t file_size(OpenFile& f, std::int64_t& size) = 0;
  virtual std::uint16_t lock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) = 0;
  // Only for a region the open file holds; DOS reports nothing that fails here.
  virtual void unlock_region(OpenFile& f, std::uint32_t offset, std::uint32_t length) = 0;
  virtual std::uint16_t flush(OpenFile& f) = 0;
  virtual std::uint16_t file_stamp(OpenFile& f, FileStamp& stamp) = 0;

  // The system calls behind read and write.
  //
  // Moves up to `count` bytes between `data` and the file at `offset`: the
  // bytes moved (0 at the end of the data, or when no more would go), or -1
  // with the host error in `error`. Also made from the host's writer, for a
  // file nothing else is done with meanwhile.
  virtual std::int64_t transfer(OpenFile& f, unsigned char* data, std::size_t count,
                                std::int64_t offset, bool writing, std::int32_t& error) = 0;
  // Starts writing `piece` of `f` out on a thread of the host's own, which
  // moves it with `transfer` and leaves in it how far it got. False where
  // the host has no such thread: the piece is then written out at once.
  virtual bool write_in_background(OpenFile&, GatheredWrites::Piece&) { return false; }
  // Returns once the writing that write_in_background started has ended.
  virtual void wait_for_background(OpenFile&) {}
  // Ends the file at `offset`; 0 or the host error.
  virtual std::int32_t set_end(OpenFile& f, std::int64_t offset) = 0;
  // True when another open of the file holds a lock on some of the bytes.
  virtual bool locked_by_another(OpenFile& f, std::int64_t start, std::int64_t length) = 0;
  // Serves a read of `count` bytes at the file pointer from a read-ahead of
  // the host's own, where the host can prove that no other program could
  // have changed or locked those bytes since it read them: the bytes
  // delivered, or -1 where it does not (the read then goes to the host).
  virtual std::int64_t read_ahead(OpenFile&, unsigned char*, std::uint32_t) { return -1; }
  // A transfer to or from one of the standard devices.
  virtual Reply device_transfer(OpenFile& f, std::int16_t handle, unsigned char* data,
                                std::uint16_t count, bool writing) = 0;
  // The DOS error for a host error, and whether the host error means that the
  // disk (or the file's size limit) is full.
  virtual std::uint16_t dos_error(std::int32_t host_error, Function function) const = 0;
  virtual bool disk_full(std::int32_t host_error) const = 0;

  // A commit of the directory that holds `path` the file system answered
  // as one it cannot make, with `host_error`: said of each open file named
  // `path`.
  void note_directory_not_committed(const char* path, std::int32_t host_error);

  // The words for the stand-in's own host errors (HOST_ERROR_...), or
  // empty for a host error of the host's.
  std::string own_error_text(std::int32_t host_error) const;
  // The entries a name met apart from case, for HOST_ERROR_CASE_TWINS:
  // `name` as given and the host's names of the entries.
  void note_case_twins(const std::string& name, const std::vector<std::string>& entries);

  HandleTable table_;
  std::uint8_t* transfer_area_ = nullptr;
  // The host's own error behind the last DOS error one of the system calls
  // above returned.
  std::int32_t host_error_ = 0;

 private:
  Reply transfer_file(Function function, std::int16_t handle, unsigned char* data,
                      std::uint16_t count, bool writing);
  // A write to a file whose writes are gathered.
  Reply gather(OpenFile& f, const unsigned char* data, std::uint16_t count);
  // Writes out what `f` holds gathered, the piece the host's writer had
  // first. False when the host failed, with its error in write_out_error_ (0
  // where no more would go) and what was not written kept for the next try.
  bool write_out(OpenFile& f);
  // The same for one piece, at once.
  bool write_piece(OpenFile& f, GatheredWrites::Piece& piece);
  // Waits for the host's writer, and writes what it could not.
  bool finish_outgoing(OpenFile& f);
  // Sends the piece being gathered on its way, in the background where the
  // host can; false as write_out.
  bool hand_off(OpenFile& f);
  // The failure of `function` for the write-out that failed before it.
  Reply fail_write_out(Function function);

  ExtendedError last_;
  std::string case_twins_;
  std::int32_t write_out_error_ = 0;
};

// Something the stand-in could not clean up, for take_cleanup_failures.
void report_cleanup_failure(std::string line);

}  // namespace dos
