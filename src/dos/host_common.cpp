#include "dos/host_common.h"

#include <cstring>
#include <new>
#include <utility>

namespace dos {

Reply HostServices::fail(Function function, std::uint16_t code, std::int32_t host_error) {
  last_ = extended_error_for(code);
  last_.host_error = host_error;
  Reply r;
  r.carry = true;
  r.ax = ax_error_for(function, code);
  return r;
}

void HostServices::note_short_write(std::int32_t host_error) {
  last_ = extended_error_for(ERR_HANDLE_DISK_FULL);
  last_.host_error = host_error;
}

Reply HostServices::add_file(Function function, std::shared_ptr<OpenFile> f) {
  std::int16_t handle = table_.add(std::move(f));
  if (handle < 0) return fail(function, ERR_TOO_MANY_OPEN_FILES);
  return done(static_cast<std::uint16_t>(handle));
}

void HostServices::put_device(std::int16_t handle, std::shared_ptr<OpenFile> device) {
  device->mode = handle == 0 ? 0x00 : 0x01;
  table_.put(handle, std::move(device));
}

std::uint16_t HostServices::create_refusal(std::uint16_t attributes) const {
  if (table_.full()) return ERR_TOO_MANY_OPEN_FILES;
  // Read-only, hidden, system and archive may be asked for; nothing else.
  if ((attributes & ~0x27u) != 0) return ERR_ACCESS_DENIED;
  return 0;
}

std::uint16_t HostServices::open_refusal(std::uint8_t access, std::uint8_t sharing) const {
  if (access > 2 || sharing > 4) return ERR_INVALID_ACCESS;
  if (table_.full()) return ERR_TOO_MANY_OPEN_FILES;
  return 0;
}

namespace {

HostServices::Mode mode_of(std::uint8_t byte) {
  byte &= 0x7F;
  return {byte, static_cast<std::uint8_t>(byte & 0x0F),
          static_cast<std::uint8_t>((byte >> 4) & 0x07)};
}

}  // namespace

Reply HostServices::open(const char* path, std::uint8_t mode) {
  const Mode m = mode_of(mode);
  if (std::uint16_t code = open_refusal(m.access, m.sharing); code != 0) {
    return fail(Function::Open, code);
  }
  return open_file(path, m);
}

Reply HostServices::create_temporary(const char* path, std::uint8_t mode) {
  const Mode m = mode_of(mode);
  if (std::uint16_t code = open_refusal(m.access, m.sharing); code != 0) {
    return fail(Function::CreateTemporary, code);
  }
  // A file of one's own that cannot be written is of no use.
  if (m.access == 0) return fail(Function::CreateTemporary, ERR_INVALID_ACCESS);
  Reply r = make_temporary(path, m);
  // Held denying all others, no program but this one can see what it holds
  // before it is named: its writes go to the host in large pieces. Without
  // the memory for that, each goes as it comes.
  if (!r.carry && m.sharing == 1) {
    std::unique_ptr<GatheredWrites> g(new (std::nothrow) GatheredWrites);
    if (g) g->filling.data.reset(new (std::nothrow) unsigned char[GatheredWrites::CAPACITY]);
    if (g && g->filling.data) {
      table_.find(static_cast<std::int16_t>(r.ax))->gathered = std::move(g);
    }
  }
  return r;
}

Reply HostServices::name(std::int16_t handle, const char* path) {
  OpenFile* f = table_.find(handle);
  if (f == nullptr) return fail(Function::Rename, ERR_INVALID_HANDLE);
  if (!f->own) return fail(Function::Rename, ERR_ACCESS_DENIED);
  if (!write_out(*f)) return fail_write_out(Function::Rename);
  // Named, it is a file others may open.
  f->gathered.reset();
  Reply r = give_name(*f, path);
  if (!r.carry) f->named = path;
  return r;
}

Reply HostServices::close(std::int16_t handle) {
  std::shared_ptr<OpenFile> f = table_.remove(handle);
  if (!f) return fail(Function::Close, ERR_INVALID_HANDLE);
  // The last handle of an open file closes it, and its locks go with it.
  if (f.use_count() == 1) {
    const bool written_out = write_out(*f);
    if (std::uint16_t code = release(*f); code != 0) {
      return fail(Function::Close, code, host_error_);
    }
    if (!written_out) return fail_write_out(Function::Close);
  }
  return done(0);
}

// The reads and writes of a large run take the shortest way first: from
// what the host read ahead, into what it gathers.
Reply HostServices::read(std::int16_t handle, void* buffer, std::uint16_t count) {
  auto* data = static_cast<unsigned char*>(buffer);
  OpenFile* f = table_.find(handle);
  if (f != nullptr && !f->device() && f->may_transfer(false) && !f->gathered && count != 0) {
    if (const std::int64_t n = read_ahead(*f, data, room_for(*f, count)); n >= 0) {
      f->position += n;
      return done(static_cast<std::uint32_t>(n));
    }
  }
  return transfer_file(Function::Read, handle, data, count, false);
}

// The bytes of a write are only read from.
Reply HostServices::write(std::int16_t handle, const void* buffer, std::uint16_t count) {
  auto* data = const_cast<unsigned char*>(static_cast<const unsigned char*>(buffer));
  OpenFile* f = table_.find(handle);
  if (f != nullptr && f->gathered && count != 0 && !f->device() && f->may_transfer(true)) {
    return gather(*f, data, count);
  }
  return transfer_file(Function::Write, handle, data, count, true);
}

Reply HostServices::transfer_file(Function function, std::int16_t handle, unsigned char* data,
                                  std::uint16_t count, bool writing) {
  OpenFile* f = table_.find(handle);
  if (f == nullptr) return fail(function, ERR_INVALID_HANDLE);
  if (f->device()) return device_transfer(*f, handle, data, count, writing);
  if (!f->may_transfer(writing)) return fail(function, ERR_ACCESS_DENIED);
  if (f->gathered) {
    if (writing && count != 0) return gather(*f, data, count);
    if (!write_out(*f)) return fail_write_out(function);
  }
  if (count == 0) {
    if (!writing) return done(0);
    // A write of nothing sets the end of the file at the file pointer. DOS
    // checks the locks over the 64 KiB from there.
    if (locked_by_another(*f, f->position, 0xFFFF)) return fail(function, ERR_LOCK_VIOLATION);
    // Like DOS, an extension that runs out of room is reported as done.
    std::int32_t err = set_end(*f, f->position);
    if (err != 0 && !disk_full(err)) return fail(function, dos_error(err, function), err);
    return done(0);
  }
  const std::uint32_t wanted = room_for(*f, count);
  if (locked_by_another(*f, f->position, count)) return fail(function, ERR_LOCK_VIOLATION);
  std::uint32_t total = 0;
  while (total < wanted) {
    const std::int64_t n =
        transfer(*f, data + total, wanted - total, f->position + total, writing, host_error_);
    if (n < 0) {
      // A full disk or the file size limit gives a short write, as on DOS.
      if (writing && (total > 0 || disk_full(host_error_))) {
        note_short_write(host_error_);
        break;
      }
      if (total > 0) break;
      return fail(function, dos_error(host_error_, function), host_error_);
    }
    if (n == 0) {
      if (writing) note_short_write(0);
      break;
    }
    total += static_cast<std::uint32_t>(n);
  }
  f->position += total;
  return done(total);
}

// Only a file held denying all others gathers its writes: no other open of
// it exists, so none holds a lock on it.
Reply HostServices::gather(OpenFile& f, const unsigned char* data, std::uint16_t count) {
  GatheredWrites::Piece& p = f.gathered->filling;
  const std::uint32_t wanted = room_for(f, count);
  // A piece is one stretch of the file; pieces go out in the order they
  // were gathered.
  if (p.length != 0 && f.position != p.end()) {
    if (!write_out(f)) return fail_write_out(Function::Write);
  } else if (p.length + wanted > GatheredWrites::CAPACITY) {
    if (!hand_off(f)) return fail_write_out(Function::Write);
  }
  if (p.length == 0) p.start = f.position;
  std::memcpy(p.data.get() + p.length, data, wanted);
  p.length += wanted;
  f.position += wanted;
  return done(wanted);
}

bool HostServices::write_piece(OpenFile& f, GatheredWrites::Piece& p) {
  while (p.written < p.length) {
    std::int32_t error = 0;
    const std::int64_t n = transfer(f, p.data.get() + p.written, p.length - p.written,
                                    p.start + static_cast<std::int64_t>(p.written), true, error);
    if (n <= 0) {
      write_out_error_ = n < 0 ? error : 0;
      return false;
    }
    p.written += static_cast<std::size_t>(n);
  }
  p.length = 0;
  p.written = 0;
  p.error = 0;
  return true;
}

bool HostServices::finish_outgoing(OpenFile& f) {
  GatheredWrites& g = *f.gathered;
  if (g.out_of_hand) {
    wait_for_background(f);
    g.out_of_hand = false;
  }
  // What the writer could not write is tried again here, and fails here.
  return write_piece(f, g.outgoing);
}

bool HostServices::hand_off(OpenFile& f) {
  GatheredWrites& g = *f.gathered;
  if (!finish_outgoing(f)) return false;
  if (!g.outgoing.data)
    g.outgoing.data.reset(new (std::nothrow) unsigned char[GatheredWrites::CAPACITY]);
  if (!g.outgoing.data) return write_piece(f, g.filling);
  std::swap(g.filling, g.outgoing);
  if (write_in_background(f, g.outgoing)) {
    g.out_of_hand = true;
    return true;
  }
  return write_piece(f, g.outgoing);
}

bool HostServices::write_out(OpenFile& f) {
  if (!f.gathered) return true;
  return finish_outgoing(f) && write_piece(f, f.gathered->filling);
}

// A write that meets a full disk comes back short, as it would had its bytes
// gone out at once; every other call fails with the host's reason.
Reply HostServices::fail_write_out(Function function) {
  const std::int32_t err = write_out_error_;
  const bool full = err == 0 || disk_full(err);
  if (function == Function::Write && full) {
    note_short_write(err);
    return done(0);
  }
  return fail(function, full ? ERR_HANDLE_DISK_FULL : dos_error(err, function), err);
}

Reply HostServices::seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) {
  OpenFile* f = table_.find(handle);
  if (f == nullptr) return fail(Function::Seek, ERR_INVALID_HANDLE);
  if (origin > 2) return fail(Function::Seek, ERR_INVALID_FUNCTION);
  if (f->device()) return done(0);
  std::int64_t base = 0;
  if (origin == 1) {
    base = f->position;
  } else if (origin == 2) {
    if (!write_out(*f)) return fail_write_out(Function::Seek);
    if (std::uint16_t code = file_size(*f, base); code != 0) {
      return fail(Function::Seek, code, host_error_);
    }
  }
  // A place that does not fit in signed 32 bits is refused; one before the
  // start is taken, and the next transfer there fails.
  const std::int64_t target = base + offset;
  if (target > INT32_MAX || target < INT32_MIN) return fail(Function::Seek, ERR_INVALID_FUNCTION);
  f->position = target;
  return done(static_cast<std::uint32_t>(static_cast<std::int32_t>(target)));
}

Reply HostServices::duplicate(std::int16_t handle) {
  if (table_.find(handle) == nullptr) return fail(Function::Duplicate, ERR_INVALID_HANDLE);
  std::int16_t copy = table_.duplicate(handle);
  if (copy < 0) return fail(Function::Duplicate, ERR_TOO_MANY_OPEN_FILES);
  return done(static_cast<std::uint16_t>(copy));
}

Reply HostServices::lock(std::int16_t handle, std::uint32_t offset, std::uint32_t length,
                         bool unlock) {
  OpenFile* f = table_.find(handle);
  if (f == nullptr) return fail(Function::Lock, ERR_INVALID_HANDLE);
  if (f->device()) return fail(Function::Lock, ERR_INVALID_FUNCTION);
  if (unlock) {
    if (!f->remove_region(offset, length)) return fail(Function::Lock, ERR_LOCK_VIOLATION);
    unlock_region(*f, offset, length);
    return done(0);
  }
  if (std::uint16_t code = f->check_new_region(offset, length); code != 0) {
    return fail(Function::Lock, code);
  }
  if (std::uint16_t code = lock_region(*f, offset, length); code != 0) {
    return fail(Function::Lock, code, host_error_);
  }
  f->add_region(offset, length);
  return done(0);
}

Reply HostServices::commit(std::int16_t handle) {
  OpenFile* f = table_.find(handle);
  if (f == nullptr) return fail(Function::Commit, ERR_INVALID_HANDLE);
  if (f->device()) return done(0);
  if (!write_out(*f)) return fail_write_out(Function::Commit);
  if (std::uint16_t code = flush(*f); code != 0) return fail(Function::Commit, code, host_error_);
  return done(0);
}

Reply HostServices::stamp(std::int16_t handle, FileStamp& stamp) {
  OpenFile* f = table_.find(handle);
  if (f == nullptr || f->device()) return fail(Function::FileTime, ERR_INVALID_HANDLE);
  if (!write_out(*f)) return fail_write_out(Function::FileTime);
  if (std::uint16_t code = file_stamp(*f, stamp); code != 0) {
    return fail(Function::FileTime, code, host_error_);
  }
  return done(0);
}

Reply HostServices::shortfalls(std::int16_t handle, Shortfalls& shortfalls) {
  OpenFile* f = table_.find(handle);
  if (f == nullptr) return fail(Function::Ioctl, ERR_INVALID_HANDLE);
  shortfalls = f->shortfalls;
  return done(0);
}

void HostServices::note_directory_not_committed(const char* path, std::int32_t host_error) {
  for (std::int16_t h = HandleTable::FIRST_FILE; h < HandleTable::SIZE; ++h) {
    OpenFile* f = table_.find(h);
    if (f != nullptr && !f->named.empty() && f->named == path) {
      f->shortfalls.entry_not_committed = host_error;
    }
  }
}

std::string HostServices::own_error_text(std::int32_t host_error) const {
  switch (host_error) {
    case HOST_ERROR_CASE_TWINS:
      return case_twins_;
    case HOST_ERROR_WILDCARD:
      return "the name holds a wildcard";
    case HOST_ERROR_DEVICE_NAME:
      return "the system keeps the name for a device";
    case HOST_ERROR_NAME_CHARACTER:
      return "the name holds a character file names may not hold";
    case HOST_ERROR_REPLACED:
      return "another entry took the place of the file right after it was named";
    default:
      return std::string();
  }
}

void HostServices::note_case_twins(const std::string& name,
                                   const std::vector<std::string>& entries) {
  case_twins_ = std::to_string(entries.size()) + " entries have ";
  case_twins_ += name.empty() ? std::string("this name") : "the name " + name;
  case_twins_ += " apart from case:";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    case_twins_ += i == 0 ? " " : ", ";
    case_twins_ += entries[i];
  }
}

}  // namespace dos
