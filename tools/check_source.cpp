// check-source [--show N] [--csv] SrcUsers
//
// Tells a sysop, before converting, whether WC40.DES fits the source users
// file: it reads both description files from the current directory with the
// converter's own readers and refusals, walks the source (read only, one
// record at a time) through the converter's own record mapping, and reports
// the fit, the values that look wrong for their kind, the security profiles
// and what the conversion will do. Exit status 0 when all fits and looks
// right, 1 when the converter would refuse, 2 when something looks wrong.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/dates.h"
#include "convert/field.h"
#include "convert/field_kinds.h"
#include "describe/description_lines.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "dos/wide_console.h"
#include "dosclass/file_object.h"
#include "dosclass/find.h"
#include "driver/layout_check.h"
#include "driver/record_mapping.h"
#include "driver/source_record.h"
#include "record_fields.h"
#include "text/ascii.h"
#include "tool_support.h"
#include "userrec/user_record.h"

namespace {

// A wrong command line and a source that cannot be read through also end with kExitRefused, so
// status 1 covers every case in which no judgement of the file was reached.
constexpr int kExitFine = 0;
constexpr int kExitRefused = 1;
constexpr int kExitDoubtful = 2;

// How many record numbers of odd values each field keeps.
constexpr std::size_t kFirstRecords = 5;
// The profile names listed one by one, the most frequent.
constexpr std::size_t kShownProfiles = 20;
// The bytes of a field shown in hex by --show.
constexpr std::size_t kShownBytes = 32;

void print(const std::string& text) {
  wide_console::write(text);
}

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
  // Text past 511 characters is cut, and the result still ends in a NUL. Text of unknown length is
  // therefore better appended to a string than passed through here.
  char buffer[512];
  va_list args;
  va_start(args, f);
  std::vsnprintf(buffer, sizeof buffer, f, args);
  va_end(args);
  return buffer;
}

// The converter's refusal: its message, the reason line where there is one,
// and the verdict.
int refuse(const char* message, const char* reason, const char* verdict) {
  std::string out = std::string(message) + "\n";
  // Callers may pass null or an empty string for the reason. long_line returns an empty string for
  // failures that have no line to name, and then no bracketed line is printed.
  if (reason != nullptr && *reason != '\0') out += std::string("        (") + reason + ")\n";
  print(out + "verdict: " + verdict + "\n");
  return kExitRefused;
}

// The reason line the converter gives under a load failure: only a line too
// long has one.
std::string long_line(const LoadFailure& why) {
  if (why.kind != LoadFailure::Kind::LongLine) return {};
  return "line " + std::to_string(why.line) + " is longer than " + std::to_string(why.limit) +
         " characters";
}

// ---- The values that look wrong ------------------------------------------

enum Fault : std::uint8_t {
  CONTROL_BYTES,
  LENGTH_PAST_FIELD,
  NOT_A_DATE,
  NOT_A_TIME,
  NOT_NORMALISED,
  OUT_OF_RANGE,
  EMPTY_NAME,
  FAULT_COUNT,
  NO_FAULT = FAULT_COUNT,
};
const char* const kFaultNames[FAULT_COUNT] = {"control bytes",   "length byte past the field",
                                              "not a real date", "not a real time",
                                              "not normalised",  "out of range",
                                              "empty name"};
const char* const kFaultKeys[FAULT_COUNT] = {"control_bytes", "length_past_field", "not_a_date",
                                             "not_a_time",    "not_normalised",    "out_of_range",
                                             "empty_name"};

bool is_digit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

// Control bytes in a text, the NUL bytes that pad it at its end aside (the
// converter drops its trailing blanks).
bool holds_control_bytes(const std::uint8_t* p, std::size_t n) {
  // Drops NUL bytes and blanks at the end in any mixture. A NUL with text behind it stays in the
  // range and is judged like any other byte. An empty or all-blank text leaves n at 0 and holds no
  // control bytes.
  while (n > 0 && (p[n - 1] == 0 || p[n - 1] == ' '))
    --n;
  for (std::size_t i = 0; i < n; ++i) {
    if (is_control_byte(p[i])) return true;
  }
  return false;
}

// Whether each of the n bytes is a NUL or one of the characters in `allowed`. NUL bytes pass at
// any position, so a field filled with them passes for every set.
bool all_of(const std::uint8_t* p, std::size_t n, const char* allowed) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == 0) continue;
    if (std::strchr(allowed, p[i]) == nullptr) return false;
  }
  return true;
}

// A month-day-year text: empty (NUL bytes, blanks, or zeros between
// separators) or a real date as the converter splits it.
Fault date_text_fault(const std::uint8_t* p) {
  // Sixteen bytes are copied into seventeen, so the text ends in a NUL even when the field has
  // none.
  char text[17] = {};
  std::memcpy(text, p, 16);
  // "00/00/00" and "  /  /  " both count as no date here, and a leading NUL makes the date empty
  // whatever follows it.
  if (text[0] == 0 || all_of(p, 8, " 0-/.")) return NO_FAULT;
  const DateParts d = split_date_text(text);
  // Two tests are needed: the parts must form a real date, and the day number the converter
  // computes from the same text must not be 0.
  if (!is_real_date(d.month, d.day, d.year) || date_to_day_number(text) == 0) return NOT_A_DATE;
  return NO_FAULT;
}

// A packed date word: the top 7 bits are the years since 1980, the next 4 the month, the low 5 the
// day. The bytes 6F 1E, low byte first, give 0x1E6F, which is 15, 3 and 15: 15 March 1995. With
// high_first the same date is stored as 1E 6F. A zero word means no date.
Fault dos_date_fault(const std::uint8_t* p, bool high_first) {
  const unsigned w = high_first ? (p[0] << 8 | p[1]) : (p[0] | p[1] << 8);
  if (w == 0) return NO_FAULT;
  return is_real_date((w >> 5) & 0xF, w & 0x1F, (w >> 9) + 1980) ? NO_FAULT : NOT_A_DATE;
}

Fault time_fault(const std::uint8_t* p) {
  if (all_of(p, 5, " ")) return NO_FAULT;
  // Any byte but a digit may separate hours and minutes, so "23:59" and "23.59" both pass. " 9:30"
  // fails because its first byte is not a digit, and "24:00" fails at the range test below.
  if (!is_digit(p[0]) || !is_digit(p[1]) || is_digit(p[2]) || !is_digit(p[3]) || !is_digit(p[4])) {
    return NOT_A_TIME;
  }
  const unsigned hours = (p[0] - '0') * 10u + (p[1] - '0');
  const unsigned minutes = (p[3] - '0') * 10u + (p[4] - '0');
  return hours < 24 && minutes < 60 ? NO_FAULT : NOT_A_TIME;
}

// What looks wrong with the value of `field` in the record body at `body`.
Fault value_fault(const SourceField& field, const std::uint8_t* body) {
  const std::uint8_t* p = body + field.POS;
  switch (field.TYPE) {
    case FIELD_LENGTH_PREFIXED: {
      const std::size_t size = field.SIZE;
      if (size == 0) return NO_FAULT;
      // SIZE includes the length byte, so a field of 26 bytes holds at most 25 characters and a
      // length of 26 is already too long. Returning here also keeps the scan for control bytes
      // inside the field.
      if (p[0] >= size) return LENGTH_PAST_FIELD;
      return holds_control_bytes(p + 1, p[0]) ? CONTROL_BYTES : NO_FAULT;
    }
    case FIELD_BLANK_PADDED:
      return holds_control_bytes(p, field.SIZE) ? CONTROL_BYTES : NO_FAULT;
    case FIELD_DATE_TEXT:
      return date_text_fault(p);
    case FIELD_TIME_TEXT:
      return time_fault(p);
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH:
      return dos_date_fault(p, field.TYPE == FIELD_DOS_DATE_HIGH);
    case FIELD_MBF_DOUBLE: {
      const char* why = packed_real_fault(p);
      if (why == nullptr) return NO_FAULT;
      // The reason is told apart by its wording. If packed_real_fault words this one differently,
      // the value is counted as out of range instead.
      return std::strcmp(why, "not normalised") == 0 ? NOT_NORMALISED : OUT_OF_RANGE;
    }
    // FIELD_NONE ends here too, so a field that is not described never counts as odd.
    default:
      return NO_FAULT;  // whole numbers: every bit pattern is one
  }
}

// The figures of one source field over the whole walk. `odd` counts records and by_fault counts
// reasons, so the reasons can add up to more than `odd`. `first` keeps the earliest odd record
// numbers in ascending order, because the walk goes upwards.
struct FieldFigures {
  int slot = 0;
  const RecordField* into = nullptr;
  std::uint64_t odd = 0;
  std::uint64_t by_fault[FAULT_COUNT] = {};
  std::uint64_t first[kFirstRecords] = {};
  std::size_t first_count = 0;

  // One value may look wrong for two reasons; it counts once.
  void count(Fault f, std::uint64_t record) {
    ++by_fault[f];
    // Works because all counts for one record arrive before those of the next. A name in record 7
    // with LENGTH_PAST_FIELD and then EMPTY_NAME raises two entries of by_fault but `odd` once,
    // and 7 is kept once in `first`.
    if (odd != 0 && last == record) return;
    ++odd;
    last = record;
    if (first_count < kFirstRecords) first[first_count++] = record;
  }
  std::uint64_t last = 0;
};

// Gives null when no destination field takes the slot. main prints into->name without testing it,
// so every mapping step other than the security lookup needs its entry in RECORD_FIELDS.
const RecordField* field_fed_by(int slot) {
  for (const RecordField& f : RECORD_FIELDS) {
    if (f.slot == slot) return &f;
  }
  return nullptr;
}

// ---- The security profiles -----------------------------------------------

// A profile name as the lookup reads it: up to the first NUL of the 10 bytes,
// trailing blanks dropped; zero bytes behind it.
struct ProfileName {
  std::uint8_t bytes[SECURITY_NAME_SIZE];
  // Comparing all the bytes is right because profile_name_of fills the unused tail with zeros:
  // "ABC" and "ABC  " become the same name.
  bool operator==(const ProfileName& o) const {
    return std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
  }
};

ProfileName profile_name_of(const std::uint8_t* body) {
  ProfileName n{};
  std::size_t length = 0;
  // The size is tested before the byte is read, since a name that fills the field has no NUL. The
  // bytes "SYSOP", two blanks, a NUL and "XY" give "SYSOP"; a name of blanks gives ten zero bytes,
  // reported as "(blank)".
  while (length < SECURITY_NAME_SIZE && body[SECURITY_NAME_OFFSET + length] != 0)
    ++length;
  while (length > 0 && body[SECURITY_NAME_OFFSET + length - 1] == ' ')
    --length;
  std::memcpy(n.bytes, body + SECURITY_NAME_OFFSET, length);
  return n;
}

struct Profile {
  ProfileName name{};
  std::uint64_t users = 0;
  std::uint8_t level = 0;
  bool listed = false;
  bool used = false;
};

// Whether WCSEC.DES lists the security name of the record body at `body`.
// The converter's own lookup runs over a copy of the table in which every
// entry gives level 11: 11 means an entry matched, 10 that none did.
bool profile_listed(const std::uint8_t* body) {
  static SecurityTable marked;
  static bool made = false;
  // The copy is made at the first call and then kept, so security_table must be loaded by then,
  // and later changes to it are not seen here.
  if (!made) {
    marked = security_table;
    for (int e = 1; e < marked.next && e < SECURITY_ENTRY_COUNT; ++e) {
      char* entry = marked.entries[e];
      const std::size_t length = std::strlen(entry);
      // The first four characters become the level and the text from the fifth on stays as it was.
      // An entry shorter than four loses its ending NUL to the copy, so a new one is set: "5"
      // becomes " 11 ".
      std::memcpy(entry, " 11 ", 4);
      if (length < 4) entry[4] = '\0';
    }
    made = true;
  }
  return lookup_security_level(marked, body + SECURITY_NAME_OFFSET) == 11;
}

// Counts users by profile name in constant memory: names beyond the table's
// room are counted together.
class ProfileCounts {
 public:
  static constexpr std::size_t kRoom = 4096;
  // Twice kRoom, so at least half of the slots stay unused and each search in count() comes to an
  // end, at its name or at an unused slot.
  static constexpr std::size_t kSlots = 8192;

  ProfileCounts() : slots_(kSlots) {}

  void count(const std::uint8_t* body) {
    const ProfileName name = profile_name_of(body);
    // Neighbouring records often share a profile; a name equal to the last one counted needs no
    // search.
    if (last_ != nullptr && last_->name == name) {
      ++last_->users;
      return;
    }
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : name.bytes)
      h = (h ^ b) * 16777619u;
    // Steps to the next slot until the name or an unused slot turns up, going from slot 8191 back
    // to 0. Names are never removed, so an unused slot proves that the name is new.
    for (std::size_t i = h % kSlots;; i = (i + 1) % kSlots) {
      Profile& p = slots_[i];
      if (p.used && p.name == name) {
        ++p.users;
        last_ = &p;
        return;
      }
      if (!p.used) {
        // The match is tested first, so names already in the table go on being counted when it is
        // full. Users of new names are added up without a level or a lookup.
        if (used_ == kRoom) {
          ++others_;
          return;
        }
        p.used = true;
        p.name = name;
        p.users = 1;
        // Taken from the record mapped last, so count() must follow map_record() for the same
        // body. The level of the first user with a name stands for the whole profile.
        p.level = user_record.securityLevel;
        p.listed = profile_listed(body);
        ++used_;
        last_ = &p;
        return;
      }
    }
  }

  // Most frequent first, then by name.
  std::vector<Profile> sorted() const {
    std::vector<Profile> out;
    for (const Profile& p : slots_) {
      if (p.used) out.push_back(p);
    }
    std::sort(out.begin(), out.end(), [](const Profile& a, const Profile& b) {
      if (a.users != b.users) return a.users > b.users;
      // Each name is in the table once, so this settles every tie and the order is the same on
      // every run.
      return std::memcmp(a.name.bytes, b.name.bytes, SECURITY_NAME_SIZE) < 0;
    });
    return out;
  }

  std::uint64_t others() const { return others_; }

 private:
  std::vector<Profile> slots_;
  std::size_t used_ = 0;
  std::uint64_t others_ = 0;
  // Points into slots_, which keeps its size after construction; growing the vector would leave
  // this pointer dangling.
  Profile* last_ = nullptr;
};

std::string profile_text(const ProfileName& n) {
  std::size_t length = 0;
  while (length < SECURITY_NAME_SIZE && n.bytes[length] != 0)
    ++length;
  return length == 0 ? "(blank)" : shown_text(n.bytes, length, false);
}

// ---- What lands ----------------------------------------------------------

enum Skip : std::uint8_t { WRITTEN, SKIP_NEWUSER, SKIP_DELETED, SKIP_NO_NAME };

// `word` must be in upper case, since just the name is folded, and no longer than the name, whose
// length is not tested. It compares beginnings: "newuser2" matches "NEWUSER".
bool begins_folded(const std::uint8_t* name, const char* word) {
  for (std::size_t i = 0; word[i] != '\0'; ++i) {
    if (ascii_upper(static_cast<char>(name[i])) != word[i]) return false;
  }
  return true;
}

// The name as the mapping converts it before it blanks the names of records
// that stand for no user.
void converted_name(std::uint8_t (&name)[sizeof(UserRecord::userName)]) {
  const SourceField& f = source_fields[0];
  // These blanks are what the caller gets when POS lies past the record buffer and nothing is
  // converted.
  std::memset(name, ' ', sizeof name);
  if (f.POS > SOURCE_RECORD_BUFFER_SIZE) return;
  convert_field(name, sizeof name, FIELD_BLANK_PADDED, source_record_buffer + f.POS,
                static_cast<std::int16_t>(f.SIZE), f.TYPE, f.FLAG);
}

// What the run does with the record just mapped, and whether its name is
// empty.
Skip skip_of_mapped(bool& empty_name) {
  empty_name = false;
  // map_record must have run on this record just before. It leaves a blank in front when the
  // record stands for no user, and the reason has to be found by converting the name a second
  // time.
  if (user_record.userName[0] != ' ') return WRITTEN;
  std::uint8_t name[sizeof(UserRecord::userName)];
  converted_name(name);
  if (begins_folded(name, "NEWUSER")) return SKIP_NEWUSER;
  if (begins_folded(name, "DELETED USER")) return SKIP_DELETED;
  // Reached when neither marker matched, so NEWUSER and DELETED USER records are not reported as
  // empty names. If shown_text still finds text behind the leading blank, the record is skipped
  // without counting as odd.
  empty_name = name[0] == 0 || shown_text(name, sizeof name, true).empty();
  return SKIP_NO_NAME;
}

const char* const kSkipNames[] = {"written", "NEWUSER", "DELETED USER", "no name"};

// The destination field as the record holds it now, as a sysop reads it.
std::string landed_value(const RecordField& f) {
  const auto* r = reinterpret_cast<const std::uint8_t*>(&user_record) + f.offset;
  switch (f.shown) {
    case Shown::Text:
    case Shown::Password:
    case Shown::Date:
    case Shown::Time: {
      std::string quoted(1, '"');
      quoted += shown_text(r, f.width, false);
      quoted += '"';
      return quoted;
    }
    case Shown::Byte:
      return std::to_string(r[0]);
    case Shown::Word:
      // Low byte first: the bytes 2C 01 are shown as 300.
      return std::to_string(r[0] | r[1] << 8);
    case Shown::Real: {
      mbf_double real;
      std::memcpy(real.bytes, r, sizeof real.bytes);
      return std::to_string(get_mbf_double(real));
    }
  }
  return {};
}

// Shows source bytes and converted values side by side, so source_record_buffer and user_record
// must both still hold this record.
void show_record(std::uint64_t number, std::uint64_t at, Skip skip) {
  std::string out = format("record %" PRIu64 " (body at byte %" PRIu64 "): %s\n", number, at,
                           skip == WRITTEN ? "written" : "skipped, ");
  // Puts the reason before the newline that ends the text: "skipped, " becomes "skipped, no name".
  if (skip != WRITTEN) out.insert(out.size() - 1, kSkipNames[skip]);
  for (const RecordField& f : RECORD_FIELDS) {
    std::string source;
    std::string hex;
    // A negative slot marks the security level, which comes from looking up the profile name and
    // not from a described field.
    if (f.slot < 0) {
      source = "bytes 145-154";
      hex = hex_bytes(source_record_buffer + SECURITY_NAME_OFFSET, SECURITY_NAME_SIZE);
    } else {
      const SourceField& s = source_fields[f.slot];
      source = format("FIELD[%d]", f.slot);
      std::uint32_t width = source_bytes(s.TYPE, s.SIZE);
      if (width == READS_NOTHING) {
        hex = s.TYPE == FIELD_NONE ? "(not described)" : "(zero)";
      } else {
        // A field of 40 bytes shows its first 32, followed by " ... (40 bytes)".
        const std::size_t n = std::min<std::size_t>(width, kShownBytes);
        hex = hex_bytes(source_record_buffer + s.POS, n);
        if (n < width) hex += format(" ... (%u bytes)", static_cast<unsigned>(width));
      }
    }
    out += "  " + padded(source, 14) + padded(f.name, 15) + padded(landed_value(f), 32) + "  " +
           hex + "\n";
  }
  print(out);
}

// ---- The report ----------------------------------------------------------

std::string fraction(std::uint64_t part, std::uint64_t whole) {
  const double f = static_cast<double>(part) / static_cast<double>(whole);
  // The limits keep rounding from printing 0.00 or 1.00 for a remainder that does exist: 1 byte of
  // 400 is "under 0.01" and 399 of 400 are "over 0.99". `whole` must not be 0.
  if (f < 0.005) return "under 0.01";
  if (f > 0.995) return "over 0.99";
  return format("%.2f", f);
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Each read lands at the start of the buffer and replaces what was there: a record header gives
// way to the body, and the body to the record footer. A short read counts as a failure. `count`
// must not exceed the buffer.
bool read_exactly(BufferedFile& file, std::uint16_t count) {
  return file.read(source_record_buffer, count) == std::int32_t{count};
}

int usage() {
  std::fputs("Usage:  check-source [--show N] [--csv] SrcUsers\n", stderr);
  return kExitRefused;
}

}  // namespace

int main(int argc, char** argv) {
  bool csv = false;
  std::uint64_t show = 0;
  char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--csv") == 0) {
      csv = true;
    } else if (std::strcmp(argv[i], "--show") == 0 && i + 1 < argc) {
      char* end = nullptr;
      show = std::strtoull(argv[++i], &end, 10);
      // strtoull accepts a minus sign and wraps the number round, so the sign is refused by hand.
      // An empty argument and trailing text such as "12x" are refused as well.
      if (*argv[i] == '\0' || *argv[i] == '-' || *end != '\0') return usage();
    } else if (path == nullptr && argv[i][0] != '-') {
      path = argv[i];
    } else {
      return usage();
    }
  }
  // The record listing would break up the table, so --csv refuses it; "--show 0" asks for no
  // records and passes. A --show without a number, or a second path, has already ended in usage()
  // above.
  if (path == nullptr || (csv && show != 0)) return usage();

  // The source is named and found as the converter finds it.
  for (char* c = path; *c != '\0'; ++c)
    *c = ascii_upper(*c);
  if (find_first_match(path) == 0xFF) {
    return refuse("Error!  Source Users File Doesn't Exist!", path,
                  "there is no source users file to check");
  }
  LoadFailure why;
  // The order of these checks decides which refusal is seen when several things are wrong. The
  // layout check and layout_numbers below both need the description loaded first.
  if (load_source_description("WC40.DES", &why) == -1) {
    return refuse("Error!  WC40.DES is missing or invalid format.", long_line(why).c_str(),
                  "the converter refuses WC40.DES");
  }
  char reason[80];
  if (!check_source_layout(reason, sizeof reason)) {
    return refuse("Error!  WC40.DES is missing or invalid format.", reason,
                  "the converter refuses WC40.DES");
  }
  if (load_security_definitions("WCSEC.DES", &why) == -1) {
    return refuse("Error!  WCSEC.DES is missing or invalid format.", long_line(why).c_str(),
                  "the converter refuses WCSEC.DES");
  }

  const LayoutNumbers& n = layout_numbers;
  const std::uint64_t record_length = std::uint64_t{n.RHDR} + n.RSIZE + n.RFTR;
  BufferedFile source(nullptr);
  source.setName(path);
  // A failed open is turned into a size of -1, so it gets the same refusal as a size that cannot
  // be found.
  const std::int32_t size = source.open(path, OPEN_READ | OPEN_DENYNONE) == 0 ? source.size() : -1;
  if (size < 0) {
    return refuse("Error!  Cannot read the Source Users File!", path,
                  "the source users file cannot be read");
  }

  std::string report = format(
      "%s: %" PRId32 " bytes, laid out by WC40.DES, levels from WCSEC.DES\n\nFit\n", path, size);
  const std::uint64_t ends = std::uint64_t{n.FHDR} + n.FFTR;
  const std::string record_sizes =
      format("%" PRIu64 " bytes (RHDR %u + RSIZE %u + RFTR %u)", record_length, unsigned{n.RHDR},
             unsigned{n.RSIZE}, unsigned{n.RFTR});
  // Must come before the subtraction below, which is unsigned and would wrap to a huge size for a
  // file shorter than its header and footer.
  if (static_cast<std::uint64_t>(size) < ends) {
    report +=
        format("  FHDR %u + FFTR %u = %" PRIu64 " bytes, more than the file holds: %" PRIu64
               " bytes missing\n",
               unsigned{n.FHDR}, unsigned{n.FFTR}, ends, ends - static_cast<std::uint64_t>(size));
    if (!csv) print(report);
    print(
        "verdict: the converter cannot convert this file: it is shorter than its header and "
        "footer\n");
    return kExitRefused;
  }
  // With FHDR 128, FFTR 0 and records of 400 bytes, a file of 1228 bytes leaves 1100 bytes of
  // data: 2 records and 300 bytes over, reported as 0.75 of a record or 100 bytes missing for a
  // third. The division needs a record length above 0.
  const std::uint64_t data = static_cast<std::uint64_t>(size) - ends;
  const std::uint64_t records = data / record_length;
  const std::uint64_t left_over = data % record_length;
  report += format("  FHDR %u + %" PRIu64 " records of %s + FFTR %u = %" PRIu64 " bytes\n",
                   unsigned{n.FHDR}, records, record_sizes.c_str(), unsigned{n.FFTR},
                   ends + records * record_length);
  if (left_over == 0) {
    report += format("  fits: %" PRIu64 " records\n", records);
  } else {
    report +=
        "  does not fit: " + plural(left_over, "byte", "bytes") + " left over (" +
        fraction(left_over, record_length) + " of a record), or " +
        plural(record_length - left_over, "byte", "bytes") + " missing for one more record\n" +
        "  A remainder is the strongest sign of a wrong layout: the sizes in WC40.DES do not\n"
        "  match this file. The converter ignores the remainder.\n";
  }
  // Printed before the walk, so the fit is on the screen even when a later read fails and the run
  // ends in a refusal.
  if (!csv) print(report);
  report.clear();

  // The walk of the converter, record by record, without the destination.
  std::vector<FieldFigures> figures;
  for (const MappingStep& step : MAPPING_STEPS) {
    // The security lookup has no entry in source_fields to index; its result is judged through the
    // profiles instead.
    if (step.slot == SECURITY_LOOKUP) continue;
    FieldFigures f;
    f.slot = step.slot;
    f.into = field_fed_by(step.slot);
    figures.push_back(f);
  }
  ProfileCounts profiles;
  std::uint64_t skipped[4] = {};
  bool read_fault = !read_exactly(source, n.FHDR);
  fill_sysop_record("");
  prepare_user_records();
  if (show != 0 && records != 0) print("\nRecords, as the converter will write them\n");
  // Record numbers start at 1, as they appear in the report. A remainder after the last whole
  // record is not read.
  for (std::uint64_t r = 1; r <= records && !read_fault; ++r) {
    if (!read_exactly(source, n.RHDR) || !read_exactly(source, n.RSIZE)) {
      read_fault = true;
      break;
    }
    if (map_record() != 0) {
      read_fault = true;
      break;
    }
    bool empty_name = false;
    const Skip skip = skip_of_mapped(empty_name);
    ++skipped[skip];
    // Values are judged in skipped records too, so odd values may come from records that never
    // reach the destination. The profiles below count written records alone.
    for (FieldFigures& f : figures) {
      const Fault fault = value_fault(source_fields[f.slot], source_record_buffer);
      if (fault != NO_FAULT) f.count(fault, r);
    }
    // Takes the first entry of `figures` to be the name, so the first mapping step has to be slot
    // 0, the field converted_name reads.
    if (empty_name) figures[0].count(EMPTY_NAME, r);
    if (skip == WRITTEN) profiles.count(source_record_buffer);
    if (r <= show) {
      // With FHDR 128, RHDR 0 and records of 400 bytes, the body of record 3 begins at byte 128 +
      // 2 * 400 = 928.
      show_record(r, std::uint64_t{n.FHDR} + (r - 1) * record_length + n.RHDR, skip);
    }
    // The footer overwrites the body in source_record_buffer, so everything that looks at the body
    // must be done before this read.
    if (n.RFTR != 0 && !read_exactly(source, n.RFTR)) {
      read_fault = true;
      break;
    }
  }
  if (read_fault) {
    return refuse("Error!  Cannot read the Source Users File!", path,
                  "the source users file cannot be read through");
  }

  std::uint64_t odd_values = 0, odd_fields = 0;
  for (const FieldFigures& f : figures) {
    odd_values += f.odd;
    if (f.odd != 0) ++odd_fields;
  }
  const std::vector<Profile> found = profiles.sorted();
  std::uint64_t lacking = 0, lacking_users = 0;
  for (const Profile& p : found) {
    if (!p.listed) {
      ++lacking;
      lacking_users += p.users;
    }
  }

  if (csv) {
    std::string out = "field,kind,pos,size,bytes,into,records,odd";
    for (const char* key : kFaultKeys)
      out += std::string(",") + key;
    out += ",first_odd_records\r\n";
    for (const FieldFigures& f : figures) {
      const SourceField& s = source_fields[f.slot];
      const std::uint32_t width = source_bytes(s.TYPE, s.SIZE);
      // The strings made by to_string live until the end of the whole statement, so their c_str()
      // is still valid while format reads it. The kind is cast to a signed number so that negative
      // codes print as such.
      out += format("FIELD[%d],%d,%u,%u,%s,%s,%" PRIu64 ",%" PRIu64, f.slot,
                    static_cast<std::int16_t>(s.TYPE), unsigned{s.POS}, unsigned{s.SIZE},
                    width == READS_NOTHING ? "" : std::to_string(width).c_str(), f.into->name,
                    records, f.odd);
      for (std::uint64_t c : f.by_fault)
        out += format(",%" PRIu64, c);
      // The record numbers are separated by blanks, not commas, so they stay within one column.
      out += ",";
      for (std::size_t i = 0; i < f.first_count; ++i)
        out += format(i == 0 ? "%" PRIu64 : " %" PRIu64, f.first[i]);
      out += "\r\n";
    }
    print(out);
  } else {
    report += format("\nFields, over %s\n", plural(records, "record", "records").c_str());
    report += "  field      kind   pos bytes  into             odd  first odd records\n";
    for (const FieldFigures& f : figures) {
      const SourceField& s = source_fields[f.slot];
      const std::uint32_t width = source_bytes(s.TYPE, s.SIZE);
      std::string line =
          format("  %-9s %5d %5u %5s  %-14s", format("FIELD[%d]", f.slot).c_str(),
                 static_cast<std::int16_t>(s.TYPE), unsigned{s.POS},
                 width == READS_NOTHING ? "-" : std::to_string(width).c_str(), f.into->name);
      if (s.TYPE == FIELD_NONE) {
        line += "     -  not described: not converted";
      } else {
        line += format(" %5" PRIu64, f.odd);
        for (std::size_t i = 0; i < f.first_count; ++i)
          line += format(i == 0 ? "  %" PRIu64 : ", %" PRIu64, f.first[i]);
        // With 7 odd records the line lists five numbers and then ", ...".
        if (f.odd > f.first_count) line += ", ...";
        std::string why;
        for (int k = 0; k < FAULT_COUNT; ++k) {
          if (f.by_fault[k] == 0) continue;
          why += why.empty() ? " (" : ", ";
          why += format("%s %" PRIu64, kFaultNames[k], f.by_fault[k]);
        }
        if (!why.empty()) line += why + ")";
      }
      report += line + "\n";
    }

    report += "\nSecurity profiles of the users to be written (bytes 145 to 154)\n";
    report += "    users  level  profile\n";
    // "Unlisted" here means past the kShownProfiles names printed, not absent from WCSEC.DES,
    // which is Profile::listed. With 23 names, the last 3 share one line.
    std::uint64_t unlisted_names = 0, unlisted_users = 0;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const Profile& p = found[i];
      if (i >= kShownProfiles) {
        ++unlisted_names;
        unlisted_users += p.users;
        continue;
      }
      report += format("  %7" PRIu64 "  %5u  ", p.users, unsigned{p.level}) +
                (p.listed ? profile_text(p.name)
                          : padded(profile_text(p.name), 10) + "  not in WCSEC.DES") +
                "\n";
    }
    if (unlisted_names != 0) {
      report += format("  %7" PRIu64 "         in %" PRIu64 " further names\n", unlisted_users,
                       unlisted_names);
    }
    if (profiles.others() != 0) {
      report += format("  %7" PRIu64 "         further names, more than %u: not looked up\n",
                       profiles.others(), static_cast<unsigned>(ProfileCounts::kRoom));
    }
    if (found.empty() && profiles.others() == 0) report += "        0         (no users)\n";
    // Counted over every name in the table, so it can include names that were only summed up
    // above. Names beyond the table's room were not looked up and are not part of it.
    if (lacking != 0) {
      report += "  WCSEC.DES lacks " + plural(lacking, "profile name", "profile names") +
                ": their " + plural(lacking_users, "user gets", "users get") + " level 10\n";
    }

    report += "\nConversion\n";
    report += format("  %s: %" PRIu64 " to be written, %" PRIu64 " skipped",
                     plural(records, "source record", "source records").c_str(), skipped[WRITTEN],
                     records - skipped[WRITTEN]);
    if (records != skipped[WRITTEN]) {
      report += format(" (NEWUSER %" PRIu64 ", DELETED USER %" PRIu64 ", no name %" PRIu64 ")",
                       skipped[SKIP_NEWUSER], skipped[SKIP_DELETED], skipped[SKIP_NO_NAME]);
    }
    report += "\n  the destination will hold the sysop record and " +
              plural(skipped[WRITTEN], "user record", "user records") + "\n\n";
    print(report);
  }

  // Each entry here is enough to turn the exit status into kExitDoubtful. A field that is not
  // described adds none, nor do skipped records as such.
  std::vector<std::string> doubts;
  if (left_over != 0) doubts.push_back("a remainder of " + plural(left_over, "byte", "bytes"));
  if (odd_values != 0) {
    doubts.push_back(plural(odd_values, "odd value", "odd values") + " in " +
                     plural(odd_fields, "field", "fields"));
  }
  if (lacking != 0) {
    doubts.push_back("WCSEC.DES lacks " + plural(lacking, "profile name", "profile names"));
  }
  if (profiles.others() != 0) doubts.push_back("too many profile names");
  std::string verdict;
  if (doubts.empty()) {
    verdict = format("verdict: fits and looks right: %s, %s to be written\n",
                     plural(records, "record", "records").c_str(),
                     plural(skipped[WRITTEN], "user", "users").c_str());
  } else {
    verdict = "verdict: usable, but something looks wrong: ";
    for (std::size_t i = 0; i < doubts.size(); ++i)
      verdict += (i == 0 ? "" : "; ") + doubts[i];
    verdict += "\n";
  }
  // The verdict goes to the error stream so that the table can be redirected to a file without it.
  if (csv) {
    std::fputs(verdict.c_str(), stderr);
  } else {
    print(verdict);
  }
  return doubts.empty() ? kExitFine : kExitDoubtful;
}
