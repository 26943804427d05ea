/*
 * Keeps two views of one directory, the program's and the disk's, and moves state from the first
 * to the second on a commit. The service calls, shortfalls() aside, start with running(), which
 * counts them and freezes both possible disks at the crash; after that they work on entries_ and
 * handles_ and answer through failed() or done(). Directory entries, committed entries and open
 * handles share their inodes, so file data and directory entries can be committed separately and
 * in either order.
 */
#include "support/disk_model.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "dos/directory_entry.h"
#include "dos/errors.h"
#include "text/ascii.h"

DiskModel::DiskModel(const Files& files, bool hidden_names) : hidden_names_(hidden_names) {
  for (const auto& [name, bytes] : files) {
    auto inode = std::make_shared<Inode>();
    inode->data = bytes;
    inode->committed = bytes;
    entries_[key_of(name.c_str())] = Entry{name, inode};
  }
  // Copies the map but not the inodes, so a later commit() of a file also shows under its
  // committed entry. Names that differ only in case share one key, and the last in map order wins.
  committed_entries_ = entries_;
}

// Takes the committed bytes, not the program's data. A file that was named and whose directory was
// committed, but which was never committed itself, comes out as an empty file under its name.
DiskModel::Files DiskModel::disk_of(const Directory& entries) {
  Files files;
  for (const auto& [key, entry] : entries)
    files[entry.name] = entry.inode->committed;
  return files;
}

DiskModel::Files DiskModel::after_crash(bool entries_written_back) const {
  if (crashed_) return entries_written_back ? crashed_written_back_ : crashed_committed_;
  return disk_of(entries_written_back ? entries_ : committed_entries_);
}

bool DiskModel::running() {
  if (crashed_) return false;
  // The crashing call is still counted, later ones are not. With crash_at(3), calls 1 and 2 work,
  // call 3 takes the snapshots before its caller has changed anything, and calls() stays at 3.
  ++calls_;
  if (calls_ != crash_at_) return true;
  crashed_ = true;
  crashed_committed_ = disk_of(committed_entries_);
  crashed_written_back_ = disk_of(entries_);
  return false;
}

dos::Reply DiskModel::failed(dos::Function function, std::uint16_t code) {
  // Remembered for extended_error(). Of the calls that succeed, open(), read() and write() clear
  // it; the others leave the last failure standing.
  last_ = dos::extended_error_for(code);
  dos::Reply r;
  r.carry = true;
  r.ax = dos::ax_error_for(function, code);
  return r;
}

dos::Reply DiskModel::done(std::uint32_t value) {
  dos::Reply r;
  // ax holds the low word alone, value the whole: a seek to 70,000 gives ax 4,464 and value
  // 70,000.
  r.ax = static_cast<std::uint16_t>(value & 0xFFFF);
  r.value = value;
  return r;
}

std::string DiskModel::key_of(const char* path) {
  std::string name = path;
  // Either separator counts, so "a\b/New.usr" gives "NEW.USR"; a path without one is taken whole.
  const std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  for (char& c : name)
    c = ascii_upper(c);
  return name;
}

// The pointer leads into the map and holds until that handle is erased; adding other handles does
// not move it.
DiskModel::Open* DiskModel::find(std::int16_t handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

std::int16_t DiskModel::add(Open open) {
  // Gives the lowest free number from 5 to 19, so at most 15 files are open at once and a closed
  // handle's number is soon used again.
  for (std::int16_t h = 5; h < 20; ++h) {
    if (handles_.count(h) != 0) continue;
    handles_[h] = std::move(open);
    return h;
  }
  return -1;
}

// The run's own file, the sources and the description files are all it
// makes or opens; 3Ch and 5Bh are not among them.
dos::Reply DiskModel::create(const char*, std::uint16_t) {
  if (!running()) return failed(dos::Function::Create, dos::ERR_GENERAL_FAILURE);
  return failed(dos::Function::Create, dos::ERR_ACCESS_DENIED);
}

dos::Reply DiskModel::create_new(const char*, std::uint16_t) {
  if (!running()) return failed(dos::Function::CreateNew, dos::ERR_GENERAL_FAILURE);
  return failed(dos::Function::CreateNew, dos::ERR_ACCESS_DENIED);
}

dos::Reply DiskModel::create_temporary(const char* path, std::uint8_t mode) {
  const dos::Function f = dos::Function::CreateTemporary;
  if (!running()) return failed(f, dos::ERR_GENERAL_FAILURE);
  if (entries_.count(key_of(path)) != 0) return failed(f, dos::ERR_FILE_EXISTS);
  // Low mode bits of 0 mean read only: 0x40 is not writable, 0x42 is. The new inode starts with
  // nothing in it and nothing committed.
  Open open{std::make_shared<Inode>(), 0, (mode & 0x07) != 0, true, {}};
  if (hidden_names_) {
    // A name no other run chooses, not even one whose file a crash left.
    std::string name;
    do {
      // The counter only grows, and names already in the directory are passed over: if the disk
      // was set up with ".OWN1", the first file here gets ".OWN2".
      name = ".OWN" + std::to_string(++hidden_count_);
    } while (entries_.count(key_of(name.c_str())) != 0);
    open.hidden = key_of(name.c_str());
    entries_[open.hidden] = Entry{name, open.inode};
  }
  const std::int16_t h = add(open);
  if (h < 0) return failed(f, dos::ERR_TOO_MANY_OPEN_FILES);
  return done(static_cast<std::uint16_t>(h));
}

dos::Reply DiskModel::remove(const char* path) {
  if (!running()) return failed(dos::Function::Delete, dos::ERR_GENERAL_FAILURE);
  // Only the program's view loses the entry. The disk keeps it until commit_directory(), and
  // handles already open go on using the inode.
  if (entries_.erase(key_of(path)) == 0) return failed(dos::Function::Delete, 2);
  return done(0);
}

dos::Reply DiskModel::name(std::int16_t handle, const char* path) {
  const dos::Function f = dos::Function::Rename;
  if (!running()) return failed(f, dos::ERR_GENERAL_FAILURE);
  Open* o = find(handle);
  if (o == nullptr) return failed(f, dos::ERR_INVALID_HANDLE);
  // Only a file from create_temporary() that has no name yet may be named.
  if (!o->own) return failed(f, dos::ERR_ACCESS_DENIED);
  const std::string key = key_of(path);
  // An existing name is refused, never replaced; to replace a file the caller has to remove() the
  // old one first.
  if (entries_.count(key) != 0) return failed(f, dos::ERR_FILE_EXISTS);
  std::string name = path;
  const std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  // One step: the hidden entry, if any, becomes the new one.
  if (!o->hidden.empty()) entries_.erase(o->hidden);
  entries_[key] = Entry{name, o->inode};
  // From here it is an ordinary file: a second name() is refused, and close() leaves its entry
  // alone.
  o->own = false;
  o->hidden.clear();
  return done(0);
}

dos::Reply DiskModel::commit_directory(const char*) {
  if (!running()) return failed(dos::Function::Commit, dos::ERR_GENERAL_FAILURE);
  // Puts names on the disk, not contents. An entry committed before its file has the old committed
  // bytes until commit() is called on the file.
  committed_entries_ = entries_;
  return done(0);
}

dos::Reply DiskModel::open(const char* path, std::uint8_t mode) {
  const dos::Function f = dos::Function::Open;
  if (!running()) return failed(f, dos::ERR_GENERAL_FAILURE);
  auto it = entries_.find(key_of(path));
  if (it == entries_.end()) return failed(f, dos::ERR_FILE_NOT_FOUND);
  // Each open has its own position but shares the inode, so a write through one handle is seen at
  // once through another.
  const std::int16_t h = add(Open{it->second.inode, 0, (mode & 0x07) != 0, false, {}});
  if (h < 0) return failed(f, dos::ERR_TOO_MANY_OPEN_FILES);
  last_ = dos::ExtendedError{};
  return done(static_cast<std::uint16_t>(h));
}

dos::Reply DiskModel::close(std::int16_t handle) {
  if (!running()) {
    // The handle is given up even after the crash, though the call fails; the entries are not
    // touched.
    handles_.erase(handle);
    return failed(dos::Function::Close, dos::ERR_GENERAL_FAILURE);
  }
  Open* o = find(handle);
  if (o == nullptr) return failed(dos::Function::Close, dos::ERR_INVALID_HANDLE);
  // A file of its own that was never named goes with its close.
  if (o->own && !o->hidden.empty()) entries_.erase(o->hidden);
  handles_.erase(handle);
  return done(0);
}

dos::Reply DiskModel::read(std::int16_t handle, void* buffer, std::uint16_t count) {
  if (!running()) return failed(dos::Function::Read, dos::ERR_GENERAL_FAILURE);
  Open* o = find(handle);
  if (o == nullptr) return failed(dos::Function::Read, dos::ERR_INVALID_HANDLE);
  const std::string& data = o->inode->data;
  const std::int64_t size = static_cast<std::int64_t>(data.size());
  // Signed, because a seek may have gone past the end. With 100 bytes and a count of 20, position
  // 90 reads 10 and position 120 reads none.
  const std::int64_t n = std::clamp<std::int64_t>(size - o->position, 0, count);
  if (n > 0) std::memcpy(buffer, data.data() + o->position, static_cast<std::size_t>(n));
  o->position += n;
  last_ = dos::ExtendedError{};
  return done(static_cast<std::uint32_t>(n));
}

dos::Reply DiskModel::write(std::int16_t handle, const void* buffer, std::uint16_t count) {
  if (!running()) return failed(dos::Function::Write, dos::ERR_GENERAL_FAILURE);
  Open* o = find(handle);
  if (o == nullptr) return failed(dos::Function::Write, dos::ERR_INVALID_HANDLE);
  if (!o->writable) return failed(dos::Function::Write, dos::ERR_ACCESS_DENIED);
  std::string& data = o->inode->data;
  const auto at = static_cast<std::size_t>(o->position);
  // A write of no bytes sets the file's length to the position, cutting it or filling it up with
  // zero bytes.
  if (count == 0) {
    data.resize(at);
  } else {
    // A write past the end fills the gap with zeros: 2 bytes at position 10 of a 4-byte file make
    // it 12 long, with bytes 4 to 9 zero.
    if (data.size() < at + count) data.resize(at + count);
    std::memcpy(data.data() + at, buffer, count);
  }
  o->position += count;
  ++o->inode->changes;
  last_ = dos::ExtendedError{};
  return done(count);
}

dos::Reply DiskModel::seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) {
  if (!running()) return failed(dos::Function::Seek, dos::ERR_GENERAL_FAILURE);
  Open* o = find(handle);
  if (o == nullptr) return failed(dos::Function::Seek, dos::ERR_INVALID_HANDLE);
  // Origin 0 is the start, 1 the current position, anything else the end. The file keeps its size
  // here, even when the position passes the end.
  const std::int64_t base = origin == 0   ? 0
                            : origin == 1 ? o->position
                                          : static_cast<std::int64_t>(o->inode->data.size());
  o->position = base + offset;
  return done(static_cast<std::uint32_t>(o->position));
}

dos::Reply DiskModel::duplicate(std::int16_t) {
  if (!running()) return failed(dos::Function::Duplicate, dos::ERR_GENERAL_FAILURE);
  // Refused at all times, whether or not handles are free, so callers must manage without a second
  // handle.
  return failed(dos::Function::Duplicate, dos::ERR_TOO_MANY_OPEN_FILES);
}

dos::Reply DiskModel::find_first(const char* path, std::uint16_t) {
  if (!running()) return failed(dos::Function::FindFirst, dos::ERR_GENERAL_FAILURE);
  // Looks up one exact name; wildcards are not expanded and the attributes are not used.
  auto it = entries_.find(key_of(path));
  if (it == entries_.end()) return failed(dos::Function::FindFirst, dos::ERR_NO_MORE_FILES);
  if (area_ != nullptr) {
    dos::fill_transfer_area(area_, it->second.name, dos::ATTR_ARCHIVE, 0, 0,
                            it->second.inode->data.size());
  }
  return done(0);
}

dos::Reply DiskModel::lock(std::int16_t, std::uint32_t, std::uint32_t, bool) {
  if (!running()) return failed(dos::Function::Lock, dos::ERR_GENERAL_FAILURE);
  // No lock is recorded, so none can conflict with another.
  return done(0);
}

dos::Reply DiskModel::commit(std::int16_t handle) {
  if (!running()) return failed(dos::Function::Commit, dos::ERR_GENERAL_FAILURE);
  Open* o = find(handle);
  if (o == nullptr) return failed(dos::Function::Commit, dos::ERR_INVALID_HANDLE);
  // Replaces all the committed bytes at once. The entry is not committed with them: a new file
  // still needs commit_directory() to be found after a crash.
  o->inode->committed = o->inode->data;
  return done(0);
}

dos::Reply DiskModel::stamp(std::int16_t handle, dos::FileStamp& stamp) {
  if (!running()) return failed(dos::Function::FileTime, dos::ERR_GENERAL_FAILURE);
  Open* o = find(handle);
  if (o == nullptr) return failed(dos::Function::FileTime, dos::ERR_INVALID_HANDLE);
  stamp.size = static_cast<std::int64_t>(o->inode->data.size());
  // The count of writes stands in for a time, so two writes in quick succession still give
  // different stamps, even when the size stays the same.
  stamp.modified = o->inode->changes;
  stamp.changed = o->inode->changes;
  return done(0);
}

// A question about a handle, not a call on the disk, so no crash stops it;
// the model's disk commits whatever it is asked to.
dos::Reply DiskModel::shortfalls(std::int16_t handle, dos::Shortfalls& shortfalls) {
  if (find(handle) == nullptr) return failed(dos::Function::Ioctl, dos::ERR_INVALID_HANDLE);
  shortfalls = dos::Shortfalls{};
  return done(0);
}
