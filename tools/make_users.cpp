// tarnvale-make-users [OPTION]... DESFILE OUTFILE COUNT [SEED]
//
// Writes a source users file of COUNT deterministic synthetic users, laid out
// by the source description DESFILE, for examples, tests and benchmarks.
// With --clean it plants no oddities: every name a real one, every profile
// one that the example's security definitions list.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "convert/dates.h"
#include "convert/field_kinds.h"
#include "convert/mbf.h"
#include "convert/text_forms.h"
#include "describe/source_description.h"
#include "dos/dos.h"
#include "dos/terminal.h"
#include "dosclass/primitives.h"
#include "file_access.h"
#include "options.h"
#include "progress.h"
#include "records/layout_check.h"
#include "records/record_mapper.h"

namespace {

// A SplitMix64 generator: one 64-bit state, no other input. The same seed and the same sequence of
// calls give the same numbers, so adding, removing or moving a draw anywhere changes what follows
// it.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state moves on by a fixed odd step and only a mixed copy of it is returned, so any seed
    // will do, 0 included.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from lo to hi, both included.
  std::int32_t between(std::int32_t lo, std::int32_t hi) {
    // The difference is taken in 64 bits so that a wide range cannot overflow. lo must not exceed
    // hi: with hi at lo - 1 the span is 0 and the remainder below divides by zero. For 1 to 99 the
    // span is 99, the remainder 0 to 98 and the result 1 to 99.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(next() % span));
  }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    // N comes from the array's type, so a table can grow without a count to update, but a new
    // length changes which entry a given draw picks.
    return items[next() % N];
  }

 private:
  std::uint64_t state_;
};

const char* const kFirstNames[] = {"JOHN",  "MARY",  "ALAN",   "RUTH",  "PETER", "SUSAN",
                                   "DAVID", "LINDA", "CARL",   "NANCY", "FRED",  "GRACE",
                                   "OSCAR", "HELEN", "VICTOR", "IRENE", "WALT",  "JUDY"};
const char* const kLastNames[] = {"SMITH",   "JOHNSON",   "BAKER",   "OKAFOR",   "NGUYEN",
                                  "MUELLER", "ROSSI",     "DUBOIS",  "KOWALSKI", "TANAKA",
                                  "HARRIS",  "LINDQVIST", "MORALES", "O'BRIEN",  "FISCHER"};
const char* const kCities[] = {"BOSTON, MA",  "DENVER, CO",     "AUSTIN, TX",   "PORTLAND, OR",
                               "MADISON, WI", "RALEIGH, NC",    "TUCSON, AZ",   "SPOKANE, WA",
                               "DAYTON, OH",  "BURLINGTON, VT", "SANTA FE, NM", "DES MOINES, IA"};
const char* const kWords[] = {"ROSE",   "TIGER", "MAPLE", "COMET",  "RIVER",
                              "FALCON", "AMBER", "PIXEL", "QUARTZ", "MODEM"};
// The last entry is empty on purpose of the table's use in user_values: some users get a comment
// field with no text.
const char* const kComments[] = {
    "Likes door games",         "Runs a FidoNet node", "Met at the swap meet",
    "Uploads shareware weekly", "Prefers ZMODEM",      "Asked for more time",
    "Moderates the ham forum",  "New to modems",       ""};
// Profile names as a Wildcat board spells them, some in other cases, and one
// that the example's security definitions do not list.
const char* const kProfiles[] = {"GUEST", "NEWBIE",  "MEMBER", "Member",  "SUBSCRIBER",
                                 "vip",   "COSYSOP", "SYSOP",  "VISITOR", "member    "};
// Only profiles that the example's security definitions list.
const char* const kListedProfiles[] = {"GUEST",      "NEWBIE", "MEMBER",  "Member",
                                       "SUBSCRIBER", "vip",    "COSYSOP", "SYSOP"};
// Character codes kept as numbers, because user_values passes them through number(): 'Z' goes into
// a FIELD_BYTE as 90.
const std::int32_t kProtocols[] = {'Z', 'X', 'Y', 'K', 'G'};
const std::int32_t kScreenLines[] = {24, 25, 43, 50};

// One field's value before it is put into its source kind.
struct Value {
  // Tells as_text how to read the value. A Text keeps number at 0, and the other three keep text
  // empty, so encode can read either member whatever the tag.
  enum class What { Text, Number, Date, Time } what;
  std::string text;
  std::int32_t number = 0;  // a count, a day number or minutes since midnight
};

Value text(std::string t) {
  return {Value::What::Text, std::move(t), 0};
}
Value number(std::int32_t n) {
  return {Value::What::Number, {}, n};
}
Value date(std::int32_t day) {
  return {Value::What::Date, {}, day};
}
Value time_of_day(std::int32_t minutes) {
  return {Value::What::Time, {}, minutes};
}

// The number member is read by its tag: 605 is "605" as a Number and "10:05" as a Time. The buffer
// holds the longest 32-bit number, 11 characters with its sign, and its ending NUL.
std::string as_text(const Value& v) {
  char buffer[16];
  switch (v.what) {
    case Value::What::Text:
      return v.text;
    case Value::What::Number:
      std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(v.number));
      return buffer;
    case Value::What::Date:
      return day_number_to_date(static_cast<std::uint16_t>(v.number));
    case Value::What::Time:
      std::snprintf(buffer, sizeof buffer, "%02ld:%02ld", static_cast<long>(v.number / 60),
                    static_cast<long>(v.number % 60));
      return buffer;
  }
  return {};
}

// Writes the lowest byte first, whatever the machine's own order: 0x1234 in 2 bytes becomes 34 12.
// bytes may be at most 4, since a shift by 32 or more is undefined for this type.
void put_le(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// The packed DOS date of a day number: day in bits 0-4, month in 5-8, years
// since 1980 from bit 9.
std::uint16_t dos_date(std::int32_t day_number) {
  // The date is taken apart from its text, with the month at 0, the day at 3 and the year at 6.
  // For "12-31-04" the year becomes 2004 and the result is 24 << 9 | 12 << 5 | 31, which is
  // 0x319F.
  const char* t = day_number_to_date(static_cast<std::uint16_t>(day_number));
  int month = (t[0] - '0') * 10 + (t[1] - '0');
  int day = (t[3] - '0') * 10 + (t[4] - '0');
  int year = (t[6] - '0') * 10 + (t[7] - '0');
  // Two-digit years 00 to 78 count as 2000 to 2078, and 79 to 99 as 1979 to 1999.
  year += year < 79 ? 2000 : 1900;
  // Years before 1980 have no packed form. A negative year count would spill over the other bits,
  // so the result is 0.
  if (year < 1980) return 0;
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Puts `v` at `at` in the field's source kind.
void encode(std::uint8_t* at, const SourceField& field, const Value& v) {
  std::string t = as_text(v);
  auto size = static_cast<std::int16_t>(field.SIZE);
  const auto* src = reinterpret_cast<const std::uint8_t*>(t.c_str());
  // The size counts the ending NUL, because the copies below name the source as
  // FIELD_NUL_TERMINATED.
  auto src_size = static_cast<std::int16_t>(t.size() + 1);
  switch (field.TYPE) {
    case FIELD_BYTE:
      at[0] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v.number) & 0xFF);
      break;
    case FIELD_INT16:
    case FIELD_WORD:
      // Only the low 16 bits are kept: 500000 is stored as 41248.
      put_le(at, static_cast<std::uint32_t>(v.number), 2);
      break;
    case FIELD_INT32:
      put_le(at, static_cast<std::uint32_t>(v.number), 4);
      break;
    case FIELD_LENGTH_PREFIXED:
      copy_text_field(at, size, FIELD_LENGTH_PREFIXED, src, src_size, FIELD_NUL_TERMINATED);
      break;
    case FIELD_BLANK_PADDED:
      copy_text_field(at, size, FIELD_BLANK_PADDED, src, src_size, FIELD_NUL_TERMINATED);
      break;
    case FIELD_MBF_DOUBLE: {
      mbf_double real;
      put_mbf_double(real, v.number);
      std::memcpy(at, real.bytes, sizeof real.bytes);
      break;
    }
    case FIELD_DATE_TEXT:
      // At most 8 bytes are copied and no NUL is added; the test on the size keeps a shorter text
      // from being read past its end.
      std::memcpy(at, t.c_str(), t.size() < 8 ? t.size() : 8);
      break;
    case FIELD_TIME_TEXT:
      // The text is made anew as a time because a slot that user_values leaves at number(0) has
      // the text "0", too short for the 5 bytes copied. This way it becomes "00:00".
      std::memcpy(at, as_text(time_of_day(v.number)).c_str(), 5);
      break;
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH: {
      std::uint16_t d = dos_date(v.number);
      // Swapping the halves first makes put_le write the high byte first: 0x319F is stored as 31
      // 9F instead of 9F 31.
      if (field.TYPE == FIELD_DOS_DATE_HIGH) d = static_cast<std::uint16_t>((d >> 8) | (d << 8));
      put_le(at, d, 2);
      break;
    }
    default:
      break;
  }
}

// Unless `clean`, some records are of kinds the converter leaves out or a
// check points at: NEWUSER, DELETED USER, no name, a leading blank.
std::string user_name(Random& random, std::uint32_t index, bool clean) {
  // A clean name takes two draws, while some planted ones take one or none, so with the same seed
  // the two modes part ways at record 12.
  if (clean) return std::string(random.pick(kFirstNames)) + " " + random.pick(kLastNames);
  // The first matching test wins: index 220 fits both 13 and 17 and becomes a NEWUSER. Comparing
  // with the highest remainder keeps index 0 an ordinary name; the first planted ones are at 12,
  // 16, 28 and 30.
  if (index % 13 == 12) return random.next() % 2 ? "NEWUSER" : "NewUser " + std::to_string(index);
  if (index % 17 == 16) return "DELETED USER";
  if (index % 29 == 28) return "";
  if (index % 31 == 30) return std::string(" ") + random.pick(kFirstNames);
  return std::string(random.pick(kFirstNames)) + " " + random.pick(kLastNames);
}

// The values of one user, by source field slot.
std::vector<Value> user_values(Random& random, std::uint32_t index, bool clean) {
  // Slots not set below stay number 0. All values are drawn whether or not the layout has a field
  // for them, so the draws here do not depend on the description.
  std::vector<Value> v(SOURCE_FIELD_COUNT, number(0));
  // The later dates add at most 4000 days, giving 42352 at the highest, which still fits the 16
  // bits that as_text and dos_date cut a day number to.
  std::int32_t first_call = random.between(32874, 38352);  // 1990 to 2004
  char phone[16];
  std::snprintf(phone, sizeof phone, "(%03d)%03d-%04d", random.between(201, 989),
                random.between(200, 999), random.between(0, 9999));
  v[0] = text(user_name(random, index, clean));
  v[1] = text(random.pick(kCities));
  v[2] = text(std::string(random.pick(kWords)) + std::to_string(random.between(1, 99)));
  v[3] = text(phone);
  std::snprintf(phone, sizeof phone, "(%03d)%03d-%04d", random.between(201, 989),
                random.between(200, 999), random.between(0, 9999));
  v[4] = text(phone);
  // Both this date and v[27] are counted from first_call, so neither can fall before it.
  v[5] = date(first_call + random.between(0, 3000));
  v[6] = time_of_day(random.between(0, 1439));
  v[7] = text(std::string(random.pick(kWords)) + "_" + random.pick(kWords));
  v[17] = date(first_call);
  v[19] = number(random.between(1, 5000));
  v[20] = number(random.pick(kScreenLines));
  v[21] = number(random.between(0, 2000));
  v[22] = number(random.between(0, 300));
  v[23] = number(random.between(0, 500000));
  v[24] = text(random.pick(kComments));
  v[25] = text(random.pick(kComments));
  v[26] = number(random.between(30, 240));
  v[27] = date(first_call + random.between(365, 4000));
  v[28] = number(random.pick(kProtocols));
  v[29] = number(random.between(0, 200000));
  v[30] = number(random.between(0, 900000));
  return v;
}

// The bytes a field of its kind and size takes, at most: a text its SIZE, a
// number or a date at most 8.
std::size_t field_room(const SourceField& field) {
  // The number and date kinds are written at their own width even where SIZE is smaller; 8 bytes
  // is the widest of them.
  return field.SIZE > 8 ? field.SIZE : 8;
}

const char* const kAbout =
    "Writes COUNT made-up users into OUTFILE, laid out by the source description\n"
    "DESFILE (the format of WC40.DES), for trying a layout, the tests and the\n"
    "benchmarks; SEED is 1 unless given, and the same seed gives the same bytes.\n"
    "Among them are records the converter leaves out (NEWUSER, DELETED USER, no\n"
    "name) and a profile the example WCSEC.DES does not list. OUTFILE is made new:\n"
    "an existing one is replaced only with --force. Exit status 0: written; 1: a\n"
    "file cannot be used; 64: a wrong option, operand or number.\n";

constexpr const char* kTool = "tarnvale-make-users";
// A source the file layer can read ends before 2 GiB.
constexpr std::uint64_t kLargestFile = 0x7FFFFFFF;

}  // namespace

int main(int argc, char** argv) {
  dos::prepare_process();
  CommandLine cl(kTool, "[OPTION]... DESFILE OUTFILE COUNT [SEED]", kAbout,
                 {
                     {"force", nullptr, "replace OUTFILE: a file, or a link itself"},
                     {"clean", nullptr, "only users the converter writes, and listed profiles"},
                 });
  if (std::optional<int> status = cl.parse(argc, argv)) return *status;
  if (auto refused = cl.require_operands(3, 4, "DESFILE OUTFILE COUNT [SEED]")) return *refused;
  const char* description = cl.operands()[0];
  const char* output = cl.operands()[1];
  const std::optional<std::uint64_t> count = whole_number(cl.operands()[2], 0xFFFFFFFFu);
  if (!count) {
    return cl.usage_error(std::string("COUNT ") + cl.operands()[2] +
                          " is no whole number from 0 to 4294967295");
  }
  std::optional<std::uint64_t> seed = std::uint64_t{1};
  if (cl.operands().size() == 4) {
    seed = whole_number(cl.operands()[3], UINT64_MAX);
    if (!seed) {
      return cl.usage_error(std::string("SEED ") + cl.operands()[3] +
                            " is no whole number from 0 to 18446744073709551615");
    }
  }
  const bool clean = cl.has("clean");

  if (std::optional<std::string> why = input_refusal(description)) {
    return file_error(kTool, description, *why);
  }
  LoadFailure why;
  Layout layout;
  if (read_source_description(description, layout, &why) != 0) {
    return file_error(kTool, description, load_failure_reason(why));
  }
  char layout_fault[80];
  if (!check_layout(layout, layout_fault, sizeof layout_fault)) {
    return file_error(kTool, description, std::string("the converter refuses it: ") + layout_fault);
  }
  const LayoutNumbers& n = layout.numbers;
  const std::uint64_t record_length = std::uint64_t{n.RHDR} + n.RSIZE + n.RFTR;
  const std::uint64_t total = std::uint64_t{n.FHDR} + *count * record_length + n.FFTR;
  if (total > kLargestFile) {
    return cl.usage_error(std::string("COUNT ") + cl.operands()[2] + " makes a file of " +
                          grouped(total) + " bytes, more than the 2,147,483,647 a source can hold");
  }

  NewOutput out;
  std::string reason;
  if (!out.begin(output, cl.has("force"), reason)) return file_error(kTool, output, reason);
  const std::string note =
      std::string(kTool) + ": interrupted; nothing written to " + output + "\n";
  dos::set_interrupt_note(note.c_str());
  BufferedFile& file = out.file();
  auto put = [&file](const void* bytes, std::size_t length) {
    return length == 0 || file.write(bytes, static_cast<std::uint16_t>(length)) == 0;
  };

  Random random(*seed);
  std::vector<std::uint8_t> header(n.FHDR, 0);
  std::snprintf(reinterpret_cast<char*>(header.data()), header.size(), "WILDCAT USERS %llu",
                static_cast<unsigned long long>(*count));
  bool written = put(header.data(), header.size());

  // Every field is encoded whole into room past the body; RSIZE bytes of it
  // are written.
  std::size_t room = n.RSIZE;
  for (const SourceField& field : layout.fields) {
    if (field.TYPE != FIELD_NONE && field.POS + field_room(field) > room) {
      room = field.POS + field_room(field);
    }
  }
  std::vector<std::uint8_t> body(room);
  std::vector<std::uint8_t> record_header(n.RHDR), record_footer(n.RFTR);
  if (!record_header.empty()) record_header[0] = 1;
  Progress progress(kTool, "users", *count, terminal::error_is_terminal());
  for (std::uint64_t i = 0; written && i < *count; ++i) {
    progress.update(i);
    std::fill(body.begin(), body.end(), 0);
    std::vector<Value> values = user_values(random, static_cast<std::uint32_t>(i), clean);
    for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
      const SourceField& field = layout.fields[slot];
      if (field.TYPE != FIELD_NONE && field.POS < n.RSIZE)
        encode(body.data() + field.POS, field, values[slot]);
    }
    if (n.RSIZE >= SECURITY_NAME_END) {
      std::string profile = clean ? random.pick(kListedProfiles) : random.pick(kProfiles);
      profile.resize(SECURITY_NAME_SIZE, ' ');
      std::memcpy(body.data() + SECURITY_NAME_OFFSET, profile.data(), SECURITY_NAME_SIZE);
    }
    for (std::size_t b = 0; b < record_footer.size(); ++b) {
      record_footer[b] = static_cast<std::uint8_t>((i >> (8 * (b % 8))) & 0xFF);
    }
    written = put(record_header.data(), record_header.size()) && put(body.data(), n.RSIZE) &&
              put(record_footer.data(), record_footer.size());
  }
  std::vector<std::uint8_t> footer(n.FFTR, 0x1A);
  written = written && put(footer.data(), footer.size());
  progress.clear();
  if (!written) {
    return file_error(kTool, output, "writing it: " + last_error_reason() + "; nothing written");
  }
  if (!out.finish(reason)) return file_error(kTool, output, reason + "; nothing written");
  dos::set_interrupt_note(nullptr);
  if (out.replaced()) {
    const std::string line = std::string(kTool) + ": " + output + ": replaced\n";
    std::fputs(line.c_str(), stderr);
  }
  return 0;
}
