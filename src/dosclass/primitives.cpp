#include "dosclass/primitives.h"

#include <cstring>

#include "dos/dos.h"
#include "dos/errors.h"
#include "dosclass/find.h"
#include "text/ascii.h"

LastErrorRecord last_error;
char handle_names[HANDLE_SLOTS][HANDLE_NAME_SIZE];

namespace {

constexpr std::uint8_t CTRL_Z = 0x1A;
constexpr std::uint8_t PRIVATE = 0x80;

bool has_slot(std::int16_t handle) {
  return handle >= 0 && handle < HANDLE_SLOTS;
}

// A handle this layer opened: its slot holds the path.
bool opened_here(std::int16_t handle) {
  return has_slot(handle) && handle_names[handle][0] != 0;
}

const char* recorded_path(std::int16_t handle) {
  return has_slot(handle) ? handle_names[handle] : "";
}

void record_path(std::int16_t handle, const char* path) {
  if (!has_slot(handle)) return;
  // A longer path is cut, so that the slot of an opened handle is never empty.
  std::strncpy(handle_names[handle], path, HANDLE_NAME_SIZE - 1);
  handle_names[handle][HANDLE_NAME_SIZE - 1] = 0;
}

// Marks a failed transfer on a handle this layer did not open, so that the
// policy does not retry it.
void mark_if_not_ours(std::int16_t handle) {
  if (!opened_here(handle)) last_error.action = ACTION_NOT_OURS;
}

std::string with_code(const std::string& words) {
  return words + " (DOS error " + std::to_string(last_error.code) + ")";
}

}  // namespace

void record_last_error() {
  last_error = dos::services().extended_error();
}

std::string last_error_reason() {
  std::string words;
  // A sysop reading these wants to know who is in the way, which the host's
  // words for a refused lock do not say.
  if (last_error.code == 32) {
    words = "another program has the file open";
  } else if (last_error.code == 33) {
    words = "another program has locked part of the file";
  } else if (last_error.host_error != 0) {
    words = dos::services().host_error_text(last_error.host_error);
  } else {
    words = dos::dos_error_text(last_error.code);
  }
  return with_code(words);
}

std::optional<std::string> missing_directory(const char* path) {
  std::string directory(path);
  std::size_t end = directory.size();
  while (end > 0 && !is_path_separator(directory[end - 1]))
    --end;
  while (end > 0 && is_path_separator(directory[end - 1]))
    --end;
  directory.resize(end);
  // No directory part, the root, or a bare drive: there is nothing to miss.
  if (directory.empty() || (directory.size() == 2 && directory[1] == ':')) return std::nullopt;
  const LastErrorRecord kept = last_error;
  const std::uint8_t attributes = find_first_match(directory.c_str());
  last_error = kept;
  if (attributes == 0xFF) return "the directory " + directory + " does not exist";
  if ((attributes & dos::ATTR_DIRECTORY) == 0) return directory + " is a file, not a directory";
  return std::nullopt;
}

std::string path_error_reason(const char* path) {
  // The stand-in's own reasons, a name that two entries share, say more.
  if (last_error.code == dos::ERR_PATH_NOT_FOUND && last_error.host_error >= 0) {
    if (std::optional<std::string> missing = missing_directory(path)) {
      return with_code(*missing);
    }
  }
  return last_error_reason();
}

namespace {

// The handle of a service that opens, recorded under `path`, or -1.
std::int16_t opened_handle(const dos::Reply& r, const char* path) {
  if (r.carry) {
    record_last_error();
    return -1;
  }
  auto handle = static_cast<std::int16_t>(r.ax);
  last_error.code = 0;
  record_path(handle, path);
  return handle;
}

std::int16_t result_of(const dos::Reply& r) {
  if (r.carry) {
    record_last_error();
    return -1;
  }
  last_error.code = 0;
  return 0;
}

}  // namespace

std::int16_t handle_open(const char* path, std::uint8_t mode) {
  return opened_handle(dos::services().open(path, static_cast<std::uint8_t>(mode | PRIVATE)), path);
}

std::int16_t handle_create(const char* path, std::uint8_t mode, std::uint16_t attributes) {
  dos::Services& dos = dos::services();
  dos::Reply r = dos.create(path, attributes);
  if (r.carry) {
    record_last_error();
    return -1;
  }
  // The new handle is in compatibility mode; reopen in the caller's mode.
  dos.close(static_cast<std::int16_t>(r.ax));
  return handle_open(path, mode);
}

std::int16_t handle_create_new(const char* path, std::uint16_t attributes) {
  return opened_handle(dos::services().create_new(path, attributes), path);
}

std::int16_t handle_create_temp(const char* path, std::uint8_t mode) {
  return opened_handle(
      dos::services().create_temporary(path, static_cast<std::uint8_t>(mode | PRIVATE)), path);
}

std::int16_t handle_name_new(std::int16_t handle, const char* path) {
  if (result_of(dos::services().name(handle, path)) != 0) return -1;
  record_path(handle, path);
  return 0;
}

std::int16_t handle_delete(const char* path) {
  return result_of(dos::services().remove(path));
}

std::int16_t handle_commit_directory(const char* path) {
  return result_of(dos::services().commit_directory(path));
}

std::int16_t handle_open_append(const char* path, std::uint8_t mode) {
  std::int16_t handle =
      find_first_match(path) == 0xFF ? handle_create(path, mode, 0) : handle_open(path, mode);
  if (handle == -1) return -1;
  std::int32_t end = handle_seek(handle, 0, SEEK_FROM_END);
  std::uint8_t block[256];
  // The cut is at the first Ctrl-Z of the last block; only a block that
  // begins with one sends the scan on to the block before it.
  while (end > 0) {
    std::int32_t chunk = end < 256 ? end : 256;
    handle_seek(handle, end - chunk, SEEK_FROM_START);
    std::int32_t n = handle_read(handle, block, static_cast<std::uint16_t>(chunk));
    if (n < 1) break;
    const std::uint8_t* p = find_byte(block, CTRL_Z, static_cast<std::uint16_t>(n));
    if (p == nullptr) break;
    if (p != block) {
      end = end - n + static_cast<std::int32_t>(p - block);
      break;
    }
    end -= n;
  }
  handle_seek(handle, end, SEEK_FROM_START);
  handle_truncate(handle, -1);
  return handle;
}

std::int16_t handle_close(std::int16_t handle) {
  if (handle < 1 || !opened_here(handle)) return 0;
  handle_names[handle][0] = 0;
  if (!dos::services().close(handle).carry) return 0;
  record_last_error();
  return -1;
}

std::int16_t handle_commit(std::int16_t handle) {
  dos::Services& dos = dos::services();
  std::uint16_t version = dos.version();
  unsigned major = version & 0xFF;
  unsigned minor = version >> 8;
  if (major < 3 || (major == 3 && minor < 30)) return 0;
  if (!dos.commit(handle).carry) return 0;
  record_last_error();
  return -1;
}

std::int16_t handle_duplicate(std::int16_t handle) {
  dos::Reply r = dos::services().duplicate(handle);
  if (r.carry) {
    record_last_error();
    return -1;
  }
  auto copy = static_cast<std::int16_t>(r.ax);
  last_error.code = 0;
  if (has_slot(copy)) {
    if (has_slot(handle)) {
      std::memcpy(handle_names[copy], handle_names[handle], HANDLE_NAME_SIZE);
    } else {
      handle_names[copy][0] = 0;
    }
  }
  return copy;
}

std::int32_t handle_seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) {
  dos::Reply r = dos::services().seek(handle, offset, origin);
  if (r.carry) return -1;
  return static_cast<std::int32_t>(r.value);
}

std::int32_t handle_read(std::int16_t handle, void* buffer, std::uint16_t count) {
  dos::Reply r = dos::services().read(handle, buffer, count);
  if (r.carry) {
    record_last_error();
    return -1;
  }
  last_error.code = 0;
  if (r.ax < count) {
    last_error.code = CODE_SHORT_READ;
    last_error.action = ACTION_USER;
    last_error.host_error = 0;
  }
  return r.ax;
}

std::int32_t handle_write(std::int16_t handle, const void* buffer, std::uint16_t count) {
  dos::Reply r = dos::services().write(handle, buffer, count);
  if (r.carry) {
    record_last_error();
    return -1;
  }
  last_error.code = 0;
  if (r.ax < count) {
    // The host says why, when it knows: a full disk, a size limit.
    dos::ExtendedError e = dos::services().extended_error();
    last_error.code = CODE_SHORT_WRITE;
    last_error.action = ACTION_USER;
    last_error.host_error = e.code == CODE_SHORT_WRITE ? e.host_error : 0;
  }
  return r.ax;
}

std::int16_t handle_truncate(std::int16_t handle, std::int32_t position) {
  if (position != -1) handle_seek(handle, position, SEEK_FROM_START);
  static const std::uint8_t nothing = 0;
  return handle_write(handle, &nothing, 0) == 0 ? 0 : -1;
}

std::int16_t handle_lock(std::int16_t handle, std::int32_t offset, std::int32_t length) {
  return dos::services()
                 .lock(handle, static_cast<std::uint32_t>(offset),
                       static_cast<std::uint32_t>(length), false)
                 .carry
             ? -1
             : 0;
}

std::int16_t handle_unlock(std::int16_t handle, std::int32_t offset, std::int32_t length) {
  return dos::services()
                 .lock(handle, static_cast<std::uint32_t>(offset),
                       static_cast<std::uint32_t>(length), true)
                 .carry
             ? -1
             : 0;
}

const std::uint8_t* find_byte(const void* buffer, std::uint8_t value, std::uint16_t count) {
  if (count == 0) return nullptr;
  return static_cast<const std::uint8_t*>(std::memchr(buffer, value, count));
}

// The time source sleeps for the time asked: there is no loop to calibrate.
void delay_hundredths(std::uint16_t n) {
  if (n == 0) return;
  dos::services().wait_hundredths(n);
}

std::int16_t retry_notice(const char* /*path*/, const char* /*operation*/, bool pause) {
  if (pause) delay_hundredths(100);
  return 0;
}

std::int16_t retry_policy(std::int16_t attempt, const char* path, const char* operation) {
  // DOS failed the call after its critical-error handling: worth a retry.
  if (last_error.code == CODE_CRITICAL) {
    last_error.code = CODE_FAILED;
    last_error.action = ACTION_RETRY;
  }
  if (last_error.action > ACTION_DELAY_RETRY) {
    retry_notice(path, operation, false);
    return -1;
  }
  delay_hundredths(25);
  std::int16_t next = static_cast<std::int16_t>(attempt + 1);
  if (next <= 5) return next;
  if (next == 6) {
    retry_notice(path, operation, true);
    return 6;
  }
  if (next > 15) return -1;
  return next;
}

namespace {

// Runs `attempt` again after the failed first attempt that gave `result`,
// until it succeeds or the retry policy gives up; `before_policy` runs after
// each failure, before the policy is asked.
template <typename Result, typename Attempt, typename Succeeded, typename BeforePolicy>
Result retried(const char* path, const char* operation, Result result, Attempt attempt,
               Succeeded succeeded, BeforePolicy before_policy) {
  for (std::int16_t tries = 0;;) {
    before_policy(result);
    tries = retry_policy(tries, path, operation);
    if (tries == -1) return -1;
    result = attempt();
    if (succeeded(result)) return result;
  }
}

template <typename Attempt, typename Succeeded, typename BeforePolicy>
auto with_retries(const char* path, const char* operation, Attempt attempt, Succeeded succeeded,
                  BeforePolicy before_policy) -> decltype(attempt()) {
  const auto result = attempt();
  if (succeeded(result)) return result;
  return retried(path, operation, result, attempt, succeeded, before_policy);
}

// A short count is the end of the data, not a failure.
bool read_done(std::int32_t n, std::uint16_t count) {
  return n == count || (n != -1 && last_error.code == CODE_SHORT_READ);
}

// The reads and writes after a first attempt that failed; apart, so that
// the first attempt, nearly always the only one, carries nothing of them.
[[gnu::noinline]] std::int32_t read_again(std::int16_t handle, void* buffer, std::uint16_t count,
                                          std::int32_t n) {
  return retried(
      recorded_path(handle), "Reading", n, [&] { return handle_read(handle, buffer, count); },
      [&](std::int32_t got) { return read_done(got, count); },
      [&](std::int32_t) { mark_if_not_ours(handle); });
}

[[gnu::noinline]] std::int32_t write_again(std::int16_t handle, const void* buffer,
                                           std::uint16_t count, std::int32_t n) {
  return retried(
      recorded_path(handle), "Writing", n, [&] { return handle_write(handle, buffer, count); },
      [&](std::int32_t written) { return written == count; },
      [&](std::int32_t) { mark_if_not_ours(handle); });
}

bool is_handle(std::int16_t handle) {
  return handle != -1;
}

void nothing(std::int32_t) {}

}  // namespace

std::int16_t handle_open_retry(const char* path, std::uint8_t mode) {
  return with_retries(
      path, "Opening", [&] { return handle_open(path, mode); }, is_handle, nothing);
}

std::int16_t handle_create_retry(const char* path, std::uint8_t mode, std::uint16_t attributes) {
  return with_retries(
      path, "Opening", [&] { return handle_create(path, mode, attributes); }, is_handle, nothing);
}

std::int16_t handle_open_append_retry(const char* path, std::uint8_t mode) {
  return with_retries(
      path, "Opening", [&] { return handle_open_append(path, mode); }, is_handle, nothing);
}

std::int16_t handle_lock_retry(std::int16_t handle, std::int32_t offset, std::int32_t length) {
  return with_retries(
      recorded_path(handle), "Locking",
      [&]() -> std::int16_t {
        if (dos::services()
                .lock(handle, static_cast<std::uint32_t>(offset),
                      static_cast<std::uint32_t>(length), false)
                .carry) {
          return -1;
        }
        last_error.code = 0;
        return 0;
      },
      [](std::int16_t r) { return r == 0; }, [](std::int16_t) { record_last_error(); });
}

std::int32_t handle_read_retry(std::int16_t handle, void* buffer, std::uint16_t count) {
  const std::int32_t n = handle_read(handle, buffer, count);
  return read_done(n, count) ? n : read_again(handle, buffer, count, n);
}

std::int16_t handle_write_retry(std::int16_t handle, const void* buffer, std::uint16_t count) {
  std::int32_t n = handle_write(handle, buffer, count);
  if (n != count) n = write_again(handle, buffer, count, n);
  return n == -1 ? -1 : 0;
}
