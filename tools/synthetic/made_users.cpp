#include "synthetic/made_users.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert/dates.h"
#include "convert/field_kinds.h"
#include "convert/mbf.h"
#include "convert/text_forms.h"
#include "records/record_mapper.h"

namespace {

// A text of the board's own that no slot carries: a handle.
constexpr int HANDLE_SLOT = SPARE_SLOTS[0];

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t state() const { return state_; }
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from lo to hi, both included.
  std::int32_t between(std::int32_t lo, std::int32_t hi) {
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
    return static_cast<std::int32_t>(lo + static_cast<std::int64_t>(next() % span));
  }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[next() % N];
  }

 private:
  std::uint64_t state_;
};

const char* const FIRST_NAMES[] = {"JOHN",  "MARY",  "ALAN",   "RUTH",  "PETER", "SUSAN",
                                   "DAVID", "LINDA", "CARL",   "NANCY", "FRED",  "GRACE",
                                   "OSCAR", "HELEN", "VICTOR", "IRENE", "WALT",  "JUDY"};
const char* const LAST_NAMES[] = {"SMITH",   "JOHNSON",   "BAKER",   "OKAFOR",   "NGUYEN",
                                  "MUELLER", "ROSSI",     "DUBOIS",  "KOWALSKI", "TANAKA",
                                  "HARRIS",  "LINDQVIST", "MORALES", "O'BRIEN",  "FISCHER"};
const char* const CITIES[] = {"BOSTON, MA",  "DENVER, CO",     "AUSTIN, TX",   "PORTLAND, OR",
                              "MADISON, WI", "RALEIGH, NC",    "TUCSON, AZ",   "SPOKANE, WA",
                              "DAYTON, OH",  "BURLINGTON, VT", "SANTA FE, NM", "DES MOINES, IA"};
const char* const WORDS[] = {"ROSE",   "TIGER", "MAPLE", "COMET",  "RIVER",
                             "FALCON", "AMBER", "PIXEL", "QUARTZ", "MODEM"};
const char* const COMMENTS[] = {
    "Likes door games",         "Runs a FidoNet node", "Met at the swap meet",
    "Uploads shareware weekly", "Prefers ZMODEM",      "Asked for more time",
    "Moderates the ham forum",  "New to modems",       ""};
// Profile names as a Wildcat board spells them, some in other cases, and one
// that the example's security definitions do not list.
const char* const PROFILES[] = {"GUEST", "NEWBIE",  "MEMBER", "Member",  "SUBSCRIBER",
                                "vip",   "COSYSOP", "SYSOP",  "VISITOR", "member    "};
// Only profiles that the example's security definitions list.
const char* const LISTED_PROFILES[] = {"GUEST",      "NEWBIE", "MEMBER",  "Member",
                                       "SUBSCRIBER", "vip",    "COSYSOP", "SYSOP"};
const std::int32_t PROTOCOLS[] = {'Z', 'X', 'Y', 'K', 'G'};
const std::int32_t SCREEN_LINES[] = {24, 25, 43, 50};

// One field's value before it is put into its source kind.
struct Value {
  enum class What { TEXT, NUMBER, DATE, TIME } what;
  std::string text;
  std::int32_t number = 0;  // a count, a day number or minutes since midnight
};

Value text(std::string t) {
  return {Value::What::TEXT, std::move(t), 0};
}
Value number(std::int32_t n) {
  return {Value::What::NUMBER, {}, n};
}
Value date(std::int32_t day) {
  return {Value::What::DATE, {}, day};
}
Value time_of_day(std::int32_t minutes) {
  return {Value::What::TIME, {}, minutes};
}

std::string as_text(const Value& v) {
  char buffer[16];
  switch (v.what) {
    case Value::What::TEXT:
      return v.text;
    case Value::What::NUMBER:
      std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(v.number));
      return buffer;
    case Value::What::DATE:
      return day_number_to_date(static_cast<std::uint16_t>(v.number));
    case Value::What::TIME:
      std::snprintf(buffer, sizeof buffer, "%02ld:%02ld", static_cast<long>(v.number / 60),
                    static_cast<long>(v.number % 60));
      return buffer;
  }
  return {};
}

void put_le(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// The packed DOS date of a day number: day in bits 0-4, month in 5-8, years
// since 1980 from bit 9.
std::uint16_t dos_date(std::int32_t day_number) {
  const char* t = day_number_to_date(static_cast<std::uint16_t>(day_number));
  int month = (t[0] - '0') * 10 + (t[1] - '0');
  int day = (t[3] - '0') * 10 + (t[4] - '0');
  int year = (t[6] - '0') * 10 + (t[7] - '0');
  year += year < 79 ? 2000 : 1900;
  if (year < 1980) return 0;
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Puts `v` at `at` in the field's source kind.
void encode(std::uint8_t* at, const SourceField& field, const Value& v) {
  std::string t = as_text(v);
  auto size = static_cast<std::int16_t>(field.SIZE);
  const auto* src = reinterpret_cast<const std::uint8_t*>(t.c_str());
  auto src_size = static_cast<std::int16_t>(t.size() + 1);
  switch (field.TYPE) {
    case FIELD_BYTE:
      at[0] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v.number) & 0xFF);
      break;
    case FIELD_INT16:
    case FIELD_WORD:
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
      std::memcpy(at, t.c_str(), t.size() < 8 ? t.size() : 8);
      break;
    case FIELD_TIME_TEXT:
      std::memcpy(at, as_text(time_of_day(v.number)).c_str(), 5);
      break;
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH: {
      std::uint16_t d = dos_date(v.number);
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
  if (clean) return std::string(random.pick(FIRST_NAMES)) + " " + random.pick(LAST_NAMES);
  if (index % 13 == 12) return random.next() % 2 ? "NEWUSER" : "NewUser " + std::to_string(index);
  if (index % 17 == 16) return "DELETED USER";
  if (index % 29 == 28) return "";
  if (index % 31 == 30) return std::string(" ") + random.pick(FIRST_NAMES);
  return std::string(random.pick(FIRST_NAMES)) + " " + random.pick(LAST_NAMES);
}

// The values of one user, by source field slot.
std::vector<Value> user_values(Random& random, std::uint32_t index, bool clean) {
  std::vector<Value> v(SOURCE_FIELD_COUNT, number(0));
  std::int32_t first_call = random.between(32874, 38352);  // 1990 to 2004
  char phone[16];
  std::snprintf(phone, sizeof phone, "(%03d)%03d-%04d", random.between(201, 989),
                random.between(200, 999), random.between(0, 9999));
  v[NAME_SLOT] = text(user_name(random, index, clean));
  v[CITY_SLOT] = text(random.pick(CITIES));
  v[PASSWORD_SLOT] = text(std::string(random.pick(WORDS)) + std::to_string(random.between(1, 99)));
  v[PHONE1_SLOT] = text(phone);
  std::snprintf(phone, sizeof phone, "(%03d)%03d-%04d", random.between(201, 989),
                random.between(200, 999), random.between(0, 9999));
  v[PHONE2_SLOT] = text(phone);
  v[DATE87_SLOT] = date(first_call + random.between(0, 3000));
  v[TIME93_SLOT] = time_of_day(random.between(0, 1439));
  v[HANDLE_SLOT] = text(std::string(random.pick(WORDS)) + "_" + random.pick(WORDS));
  v[DATE101_SLOT] = date(first_call);
  v[WORD108_SLOT] = number(random.between(1, 5000));
  v[BYTE110_SLOT] = number(random.pick(SCREEN_LINES));
  v[WORD111_SLOT] = number(random.between(0, 2000));
  v[WORD113_SLOT] = number(random.between(0, 300));
  v[REAL115_SLOT] = number(random.between(0, 500000));
  v[COMMENT1_SLOT] = text(random.pick(COMMENTS));
  v[COMMENT2_SLOT] = text(random.pick(COMMENTS));
  v[WORD183_SLOT] = number(random.between(30, 240));
  v[DATE185_SLOT] = date(first_call + random.between(365, 4000));
  v[BYTE191_SLOT] = number(random.pick(PROTOCOLS));
  v[REAL208_SLOT] = number(random.between(0, 200000));
  v[REAL216_SLOT] = number(random.between(0, 900000));
  return v;
}

// The bytes a field of its kind and size takes, at most: a text its SIZE, a
// number or a date at most 8.
std::size_t field_room(const SourceField& field) {
  return field.SIZE > 8 ? field.SIZE : 8;
}

}  // namespace

UserMaker::UserMaker(const Layout& layout, std::uint64_t seed, bool clean)
    : layout_(layout), state_(seed), clean_(clean), room_(layout.numbers.RSIZE) {
  // Every field is encoded whole into room past the body; RSIZE bytes of it
  // are written.
  for (const SourceField& field : layout_.fields) {
    if (field.TYPE != FIELD_NONE && field.POS + field_room(field) > room_) {
      room_ = field.POS + field_room(field);
    }
  }
}

void UserMaker::make(std::uint32_t index, std::vector<std::uint8_t>& body) {
  const LayoutNumbers& n = layout_.numbers;
  Random random(state_);
  body.assign(room_, 0);
  const std::vector<Value> values = user_values(random, index, clean_);
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
    const SourceField& field = layout_.fields[slot];
    if (field.TYPE != FIELD_NONE && field.POS < n.RSIZE)
      encode(body.data() + field.POS, field, values[slot]);
  }
  if (n.RSIZE >= SECURITY_NAME_END) {
    std::string profile = clean_ ? random.pick(LISTED_PROFILES) : random.pick(PROFILES);
    profile.resize(SECURITY_NAME_SIZE, ' ');
    std::memcpy(body.data() + SECURITY_NAME_OFFSET, profile.data(), SECURITY_NAME_SIZE);
  }
  state_ = random.state();
}
