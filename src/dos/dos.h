// The stand-in for the MS-DOS services under the file access layer.
//
// Everything above this header talks to the operating system only through
// `dos::services()`, which answers each call the way the named DOS service
// would: carry set and an error code in AX on failure, the extended error
// (59h) describing the last failure, handles from a 20-entry table. Which
// host is behind it is decided when the program is linked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dos {

// What a DOS service hands back: carry set means failure and `ax` holds the
// error code from that function's own list; carry clear means success and
// `ax` (or DX:AX for a seek, in `value`) holds the result.
struct Reply {
  bool carry = false;
  std::uint16_t ax = 0;
  std::uint32_t value = 0;  // DX:AX where the service returns 32 bits
};

// 59h, get extended error.
struct ExtendedError {
  std::uint16_t code = 0;
  std::uint8_t error_class = 0;
  std::uint8_t action = 0;
  std::uint8_t locus = 0;
  // The host's own error behind it (errno, or the system error code), 0 when
  // there was none: a short write on a full disk keeps it too.
  std::int32_t host_error = 0;
};

// Offsets in the 43-byte disk transfer area that find-first (4Eh) fills.
inline constexpr int DTA_SIZE = 43;
inline constexpr int DTA_ATTRIBUTE = 21;
inline constexpr int DTA_TIME = 22;
inline constexpr int DTA_DATE = 24;
inline constexpr int DTA_FILE_SIZE = 26;
inline constexpr int DTA_NAME = 30;

// Directory entry attributes.
inline constexpr std::uint8_t ATTR_READONLY = 0x01;
inline constexpr std::uint8_t ATTR_HIDDEN = 0x02;
inline constexpr std::uint8_t ATTR_SYSTEM = 0x04;
inline constexpr std::uint8_t ATTR_VOLUME = 0x08;
inline constexpr std::uint8_t ATTR_DIRECTORY = 0x10;
inline constexpr std::uint8_t ATTR_ARCHIVE = 0x20;

// The stand-in's own reasons, for what no host error code names; they stand
// in ExtendedError::host_error, and host_error_text gives their words.
//
// Two or more entries have the name apart from case, so it names none
// (the words name the entries).
inline constexpr std::int32_t HOST_ERROR_CASE_TWINS = -1;
// A name to be made holds a wildcard.
inline constexpr std::int32_t HOST_ERROR_WILDCARD = -2;
// A name to be made that the host keeps for a device (Windows: CON, NUL,
// COM1, ... with or without an extension).
inline constexpr std::int32_t HOST_ERROR_DEVICE_NAME = -3;
// Right after the naming, another entry stood at the name.
inline constexpr std::int32_t HOST_ERROR_REPLACED = -4;
// A name to be made that holds a character the host's names may not hold.
inline constexpr std::int32_t HOST_ERROR_NAME_CHARACTER = -5;

// What tells one state of a file from another: its size, and when its data
// and its directory entry last changed, in the host's own units.
struct FileStamp {
  std::int64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

// What the host could not make sure of for an open file although the
// services answered as done.
struct Shortfalls {
  // Opened for reading only while another program held the file open for
  // writing, or mapped it writable: what it stores through a mapping need
  // not show in the file's stamp.
  bool writers_unseen = false;
  // The host's error where the file system answered that it cannot commit
  // the file's data (at its last commit) or the entry it was named (at the
  // commit of the directory asked for with the very path it was named) to
  // the disk; 0 where it did, or where none was asked for.
  std::int32_t data_not_committed = 0;
  std::int32_t entry_not_committed = 0;
  bool operator==(const Shortfalls&) const = default;
};

// What the environment holds for a name.
enum class EnvironmentValue : std::uint8_t {
  Unset,
  Set,         // the value, in code page 437
  Unmappable,  // set, but no valid Unicode or holding a character that code page 437 lacks
};

// The services, one member per INT 21h function the program uses (and the two
// machine facts it reads). Handles are DOS handles (0 to 19).
class Services {
 public:
  virtual ~Services() = default;

  virtual Reply create(const char* path, std::uint16_t attributes) = 0;  // 3Ch
  // Fails with 80 where any entry of that name exists (a file, a directory, a
  // link, dangling or not); never follows a link and never shortens a file.
  // The handle is in compatibility mode, for reading and writing.
  virtual Reply create_new(const char* path, std::uint16_t attributes) = 0;  // 5Bh
  // A file of the stand-in's own in the directory that would hold `path`,
  // opened in `mode`, that no one could take for another file: unnamed where
  // the host allows it, else under a random name in a new directory of its
  // own (POSIX) or under a random hidden name that the system removes should
  // the process die (Windows). It is removed when its last handle is closed
  // before it has been named. `path` is first checked to be a name the file
  // can be given: one with a wildcard fails with 2, a last component longer
  // than the host takes with 3, a name the host keeps for a device or with a
  // character its names may not hold with 5, and one that any entry has, in
  // any case, a dangling link included, with 80. (In the spirit of 5Ah.)
  virtual Reply create_temporary(const char* path, std::uint8_t mode) = 0;
  virtual Reply remove(const char* path) = 0;  // 41h
  // Gives the file of its own behind `handle` the name `path` in one step that
  // never replaces an entry: 80 where one exists by then. The directory part
  // of `path` is found by the DOS path rules, the new name is taken as given.
  // Afterwards the handle may only be closed.
  virtual Reply name(std::int16_t handle, const char* path) = 0;
  // Commits the directory that holds `path`, so that its entries are on the disk.
  virtual Reply commit_directory(const char* path) = 0;
  virtual Reply open(const char* path, std::uint8_t mode) = 0;                            // 3Dh
  virtual Reply close(std::int16_t handle) = 0;                                           // 3Eh
  virtual Reply read(std::int16_t handle, void* buffer, std::uint16_t count) = 0;         // 3Fh
  virtual Reply write(std::int16_t handle, const void* buffer, std::uint16_t count) = 0;  // 40h
  virtual Reply seek(std::int16_t handle, std::int32_t offset, std::uint8_t origin) = 0;  // 42h
  virtual Reply duplicate(std::int16_t handle) = 0;                                       // 45h
  virtual void set_transfer_area(std::uint8_t* area) = 0;                                 // 1Ah
  virtual Reply find_first(const char* path, std::uint16_t attributes) = 0;               // 4Eh
  virtual ExtendedError extended_error() = 0;                                             // 59h
  virtual Reply lock(std::int16_t handle, std::uint32_t offset, std::uint32_t length,
                     bool unlock) = 0;            // 5Ch
  virtual Reply commit(std::int16_t handle) = 0;  // 68h
  // The stamp of the file behind `handle`, taken from the open file itself.
  // (In the spirit of 57h.)
  virtual Reply stamp(std::int16_t handle, FileStamp& stamp) = 0;
  // What the host could not make sure of for the file behind `handle` so
  // far. (In the spirit of 44h/00h, which tells about a handle.)
  virtual Reply shortfalls(std::int16_t handle, Shortfalls& shortfalls) = 0;
  virtual std::uint16_t version() = 0;     // 30h: major in the low byte, minor in the high byte
  virtual std::uint32_t tick_count() = 0;  // BIOS 0040:006Ch, about 18.2 ticks a second
  virtual void wait_hundredths(std::uint16_t n) = 0;  // the time source of the retry waits
  // The host's own words for a host error of ExtendedError::host_error.
  virtual std::string host_error_text(std::int32_t host_error) = 0;
  // The environment variable `name` as a DOS program reads its environment:
  // bytes in the board's code page, 437. Unicode text from the host becomes
  // code page 437; text that is no valid Unicode is Unmappable.
  virtual EnvironmentValue environment(const char* name, std::string& value) = 0;
};

// The host's own services, whatever is in force.
Services& host_services();

namespace services_detail {
// What is in force once asked for, or null before.
extern Services* in_force;
Services& first_services();
}  // namespace services_detail

// The services in force: the host's, unless a test has put others in place.
// Asked for at every DOS call, so the answer is kept.
inline Services& services() {
  Services* s = services_detail::in_force;
  return s != nullptr ? *s : services_detail::first_services();
}

// Puts `replacement` in force (null restores the host's); returns what was in
// force before.
Services* set_services(Services* replacement);

// Readies the process before anything else runs: the standard handles 0 to 2
// lead somewhere (a closed one is opened on the null device, so no file the
// program opens can take its place); a closed pipe on standard output or
// error fails the write and ends nothing; and an interrupt (SIGINT, SIGTERM,
// SIGHUP, SIGQUIT; Ctrl-C, Ctrl-Break, a closed console window) removes the
// files of the stand-in's own that no handle has named yet, ends an open
// console line, writes the note last set to standard error and ends the
// process with status 128 + the signal's number. A mask inherited from the
// parent holds none of the signals the stand-in relies on.
void prepare_process();

// The note an interrupt writes to standard error (a whole line, its line end
// included); null or "" for none. Kept in the stand-in's own storage.
void set_interrupt_note(const char* note);

// Whether standard output's current line is open (text written, the line
// not ended): an interrupt then ends it before its note.
void set_console_line_open(bool open);

// From here on until the process ends an interrupt changes nothing: the
// work under way finishes and reports how it went. For the steps after
// which the outcome can no longer be taken back.
void hold_interrupts();

// What the stand-in could not clean up since the last call, one line each
// ("removing X: why"), for the caller to say.
std::vector<std::string> take_cleanup_failures();

}  // namespace dos
