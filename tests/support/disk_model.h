// A model of a disk below the DOS services, for crashes: it keeps what was
// committed and drops what was not. A file's data reaches the disk when the
// file is committed (68h), its directory entries when the directory is; a
// crash at some service call stops everything there, and the disk a machine
// then finds holds the committed data under the committed entries. On a real
// disk the entries may also have reached it on their own (a file system
// writes its directories back in its own time), while data not committed
// may not have: the model gives that disk too.
//
// One directory, the current one; names match without regard to case, and
// paths are taken by their last component.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "dos/errors.h"
#include "support/forwarding_services.h"

class DiskModel : public ForwardingServices {
 public:
  // What a disk holds: a name and its bytes, in the case it was made in.
  using Files = std::map<std::string, std::string>;

  // A disk that holds `files`, all committed. With `hidden_names` a file of
  // the stand-in's own has a directory entry under a hidden name until it
  // is named, as on a host without unnamed files; without, it has none.
  DiskModel(const Files& files, bool hidden_names);

  // Stops everything at service call number `call` (from 1): that call and
  // every later one fail with a device failure and change nothing. 0 never.
  void crash_at(std::uint32_t call) { crash_at_ = call; }
  std::uint32_t calls() const { return calls_; }
  bool crashed() const { return crashed_; }

  // The disk as a machine finds it after the crash, or as it stands now when
  // there was none: the committed data under the committed entries, or,
  // with `entries_written_back`, under every entry made before the crash.
  Files after_crash(bool entries_written_back) const;

  dos::Reply create(const char* path, std::uint16_t attributes) override;
  dos::Reply create_new(const char* path, std::uint16_t attributes) override;
  dos::Reply create_temporary(const char* path, std::uint8_t mode) override;
  dos::Reply remove(const char* path) override;
  dos::Reply name(std::int16_t handle, const char* path) override;
  dos::Reply commit_directory(const char* path) override;
  dos::Reply open(const char* path, std::uint8_t mode) override;
  dos::Reply close(std::int16_t handle) override;
  dos::Reply read(std::int16_t handle, void* buffer, std::uint16_t count) override;
  dos::Reply write(std::int16_t handle, const void* buffer, std::uint16_t count) override;
  dos::Reply seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) override;
  dos::Reply duplicate(std::int16_t handle) override;
  void set_transfer_area(std::uint8_t* area) override { area_ = area; }
  dos::Reply find_first(const char* path, std::uint16_t attributes) override;
  dos::ExtendedError extended_error() override { return last_; }
  dos::Reply lock(std::int16_t handle, std::uint32_t offset, std::uint32_t length,
                  bool unlock) override;
  dos::Reply commit(std::int16_t handle) override;
  dos::Reply stamp(std::int16_t handle, dos::FileStamp& stamp) override;
  dos::Reply shortfalls(std::int16_t handle, dos::Shortfalls& shortfalls) override;
  std::uint16_t version() override { return 5; }

 private:
  struct Inode {
    std::string data;       // as the program sees it
    std::string committed;  // as the disk holds it
    std::int64_t changes = 0;
  };
  struct Entry {
    std::string name;  // in the case it was made in
    std::shared_ptr<Inode> inode;
  };
  using Directory = std::map<std::string, Entry>;  // keyed by the name in capitals
  struct Open {
    std::shared_ptr<Inode> inode;
    std::int64_t position = 0;
    bool writable = false;
    bool own = false;    // a file of the stand-in's own, not yet named
    std::string hidden;  // its entry's key under a hidden name, if any
  };

  // Counts the call; false once the disk has crashed.
  bool running();
  dos::Reply failed(dos::Function function, std::uint16_t code);
  static dos::Reply done(std::uint32_t value);
  Open* find(std::int16_t handle);
  std::int16_t add(Open open);
  static std::string key_of(const char* path);
  static Files disk_of(const Directory& entries);

  bool hidden_names_;
  Directory entries_;            // as the program sees them
  Directory committed_entries_;  // as the disk holds them
  std::map<std::int16_t, Open> handles_;
  std::uint32_t calls_ = 0;
  std::uint32_t crash_at_ = 0;
  bool crashed_ = false;
  Files crashed_committed_;
  Files crashed_written_back_;
  int hidden_count_ = 0;
  std::uint8_t* area_ = nullptr;
  dos::ExtendedError last_;
};
