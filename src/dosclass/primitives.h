// The DOS file primitives: one function per DOS file-handle service, the
// record of the last DOS error, the table of the paths this layer opened, and
// the retrying forms of the six operations that can meet a passing conflict.
// Nothing here prints; failures are results, their DOS error is in
// `last_error`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dos/dos.h"

// The last DOS error, in the shape 59h gives it. `code` is a DOS extended
// error code or one of the layer's own below; `error_class` and `locus` are
// recorded only.
using LastErrorRecord = dos::ExtendedError;

extern LastErrorRecord last_error;

// The layer's own codes and actions.
inline constexpr std::uint16_t CODE_SHORT_WRITE = 39;  // fewer bytes written: the disk is full
inline constexpr std::uint16_t CODE_SHORT_READ = 40;   // fewer bytes read: the end of the file
inline constexpr std::uint16_t CODE_FAILED = 41;       // for 83, and when no buffer can be had
inline constexpr std::uint16_t CODE_CRITICAL = 83;     // DOS failed the call after INT 24
inline constexpr std::uint8_t ACTION_RETRY = 1;
inline constexpr std::uint8_t ACTION_DELAY_RETRY = 2;
inline constexpr std::uint8_t ACTION_USER = 3;
inline constexpr std::uint8_t ACTION_NOT_OURS = 8;  // a handle this layer did not open

// The path each handle 0 to 25 was opened under, cut to 65 characters; an
// empty slot (first character NUL) means this layer did not open the handle.
inline constexpr int HANDLE_SLOTS = 26;
inline constexpr int HANDLE_NAME_SIZE = 66;
extern char handle_names[HANDLE_SLOTS][HANDLE_NAME_SIZE];

// DOS origins for handle_seek.
inline constexpr std::uint8_t SEEK_FROM_START = 0;
inline constexpr std::uint8_t SEEK_FROM_CURRENT = 1;
inline constexpr std::uint8_t SEEK_FROM_END = 2;

// Fills `last_error` from DOS's extended error (59h).
void record_last_error();
// The last recorded error in words: the host's own, or DOS's where the host
// gave none, then the code: "No such file or directory (DOS error 2)".
std::string last_error_reason();
// Why `path` cannot be reached when its directory is the cause, as a path
// as given names it: "the directory /srv/board does not exist", "USERS.DAT
// is a file, not a directory"; nothing where the directory is there, or
// the path names none. `last_error` is left as it was.
std::optional<std::string> missing_directory(const char* path);
// last_error_reason for a call on `path`, but a "path not found" (error 3)
// says which directory is missing, where that is the cause.
std::string path_error_reason(const char* path);

// 3Dh with the private bit set. The handle, or -1. Records the error.
std::int16_t handle_open(const char* path, std::uint8_t mode);
// 3Ch (creates, or cuts an existing file to nothing), closes that handle and
// opens the path again in `mode`. The handle, or -1.
std::int16_t handle_create(const char* path, std::uint8_t mode, std::uint16_t attributes);
// 5Bh: a new file, never one that exists in any form (error 80), with the
// handle that created it. The handle, or -1.
std::int16_t handle_create_new(const char* path, std::uint16_t attributes);
// A file of the layer's own beside `path`, opened in `mode`; it goes away
// when closed unless it was named first. The handle, or -1.
std::int16_t handle_create_temp(const char* path, std::uint8_t mode);
// Names the file of the layer's own behind `handle` `path`, never replacing
// anything there. 0, or -1.
std::int16_t handle_name_new(std::int16_t handle, const char* path);
// 41h. 0, or -1.
std::int16_t handle_delete(const char* path);
// Commits the directory that holds `path`. 0, or -1.
std::int16_t handle_commit_directory(const char* path);
// Opens for appending, creating the file when it is missing, cuts the file at
// a Ctrl-Z in its last bytes and leaves the handle at the end of the data.
std::int16_t handle_open_append(const char* path, std::uint8_t mode);
// 3Eh, only for handles 1 to 25 that this layer opened. 0, or -1 when the
// host reports that the close failed (written data may be lost).
std::int16_t handle_close(std::int16_t handle);
// 68h on DOS 3.30 and later; 0 without a call on older versions. 0 or -1;
// records the error.
std::int16_t handle_commit(std::int16_t handle);
// 45h. The new handle, which gets the old one's path, or -1.
std::int16_t handle_duplicate(std::int16_t handle);
// 42h. The new position, or -1. Leaves `last_error` alone.
std::int32_t handle_seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin);
// 3Fh. The bytes read (a short count is marked with code 40), or -1.
std::int32_t handle_read(std::int16_t handle, void* buffer, std::uint16_t count);
// 40h. The bytes written (a short count is marked with code 39), or -1. A
// count of 0 sets the end of the file at the file pointer.
std::int32_t handle_write(std::int16_t handle, const void* buffer, std::uint16_t count);
// Ends the file at `position`, or at the file pointer for -1. 0 or -1.
std::int16_t handle_truncate(std::int16_t handle, std::int32_t position);
// 5Ch. 0 or -1; `last_error` is left alone.
std::int16_t handle_lock(std::int16_t handle, std::int32_t offset, std::int32_t length);
std::int16_t handle_unlock(std::int16_t handle, std::int32_t offset, std::int32_t length);

// The first of `count` bytes equal to `value`, or null.
const std::uint8_t* find_byte(const void* buffer, std::uint8_t value, std::uint16_t count);

// Waits about n hundredths of a second.
void delay_hundredths(std::uint16_t n);

// Decides after a failure whether to try again: the next attempt number (1
// to 15), or -1 to give up.
std::int16_t retry_policy(std::int16_t attempt, const char* path, const char* operation);
// Shows nothing; pauses a second when `pause` is set. 0.
std::int16_t retry_notice(const char* path, const char* operation, bool pause);

// The retrying forms.
std::int16_t handle_open_retry(const char* path, std::uint8_t mode);
std::int16_t handle_create_retry(const char* path, std::uint8_t mode, std::uint16_t attributes);
std::int16_t handle_open_append_retry(const char* path, std::uint8_t mode);
std::int16_t handle_lock_retry(std::int16_t handle, std::int32_t offset, std::int32_t length);
// The count read, short at the end of the file, or -1.
std::int32_t handle_read_retry(std::int16_t handle, void* buffer, std::uint16_t count);
// 0, or -1.
std::int16_t handle_write_retry(std::int16_t handle, const void* buffer, std::uint16_t count);
