/*
 * Builds a synthetic users file together with the facts a test checks it against: the description,
 * the placed fields, the security list and the record count. Fields are planned first, without
 * positions; then they are mixed, laid out around the security name and described; after that one
 * made-up user at a time is written through the same plan, so description and bytes agree. A
 * single seeded generator feeds the choices, and a draw added or moved shifts all that follow it,
 * which changes the boards tests know by seed. Record bodies start as zeros, and several writers
 * rely on that.
 */
#include "tools/real_board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "convert/dates.h"
#include "convert/field_kinds.h"
#include "convert/mbf.h"
#include "records/record_mapper.h"
#include "tools/tool_files.h"

namespace {

const char* const FIRST_NAMES[] = {"JOHN",  "MARY",  "ALAN",  "RUTH",     "PETER",
                                   "SUSAN", "DAVID", "LINDA", "CARL",     "NANCY",
                                   "FRED",  "GRACE", "OSCAR", "HELEN",    "VICTOR",
                                   "IRENE", "WALT",  "JUDY",  "MARGARET", "BARTHOLOMEW"};
const char* const LAST_NAMES[] = {"SMITH",   "JOHNSON",   "BAKER",   "OKAFOR",   "NGUYEN",
                                  "MUELLER", "ROSSI",     "DUBOIS",  "KOWALSKI", "TANAKA",
                                  "HARRIS",  "LINDQVIST", "MORALES", "O'BRIEN",  "FISCHER"};
const char* const CITIES[] = {"BOSTON, MA",  "DENVER, CO",     "AUSTIN, TX",   "PORTLAND, OR",
                              "MADISON, WI", "RALEIGH, NC",    "TUCSON, AZ",   "SPOKANE, WA",
                              "DAYTON, OH",  "BURLINGTON, VT", "SANTA FE, NM", "DES MOINES, IA"};
const char* const WORDS[] = {"ROSE",  "TIGER", "MAPLE",  "COMET", "RIVER", "FALCON",
                             "AMBER", "PIXEL", "QUARTZ", "MODEM", "ORBIT", "WALRUS"};
const char* const COMMENTS[] = {
    "Likes door games",         "Runs a FidoNet node", "Met at the swap meet",
    "Uploads shareware weekly", "Prefers ZMODEM",      "Asked for more time",
    "Moderates the ham forum",  "New to modems",       "Sysop of the Lighthouse BBS",
    "Wants the ANSI art area"};
const char* const STREETS[] = {"12 MAPLE ST",    "4410 OCEAN BLVD",  "7 HILLSIDE RD",
                               "1600 ELM AVE",   "88 PINE CT APT 3", "230 W MAIN ST",
                               "9 RIVERSIDE DR", "501 COLLEGE WAY"};
const char* const COMPUTERS[] = {"IBM PC/XT", "AMIGA 500",  "ATARI ST",  "386SX-16",
                                 "MAC SE",    "TANDY 1000", "486DX2-66", "C-128"};
const char* const PROFILES[] = {"GUEST",      "NEWBIE", "MEMBER",  "Member",
                                "SUBSCRIBER", "vip",    "COSYSOP", "SYSOP"};
const int PROTOCOLS[] = {'Z', 'X', 'Y', 'K', 'G'};
const int SCREEN_LINES[] = {24, 25, 43, 50};
const int OPTION_BITS[] = {0x01, 0x03, 0x21, 0x05, 0x41, 0x00};

class Random {
 public:
  explicit Random(std::uint32_t seed) : g_(seed) {}
  // Both ends are included: between(0, 1439) takes a remainder of 1440. `hi` must not be below
  // `lo`, since hi = lo - 1 would divide by zero.
  int between(int lo, int hi) {
    return lo + static_cast<int>(g_() % static_cast<unsigned>(hi - lo + 1));
  }
  bool chance(int percent) { return between(1, 100) <= percent; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[g_() % N];
  }
  // Returns a copy, because callers pass lists that live only for the call; an empty list would
  // divide by zero.
  int pick(const std::vector<int>& items) { return items[g_() % items.size()]; }

 private:
  std::mt19937 g_;
};

// What a field holds, which decides its values.
enum class Holds {
  NAME,
  CITY,
  PASSWORD,
  PHONE,
  COMMENT,
  LAST_CALL,
  FIRST_CALL,
  EXPIRY,
  TIME,
  COUNTER,
  REAL,
  ALIAS,
  STREET,
  COMPUTER,
  POSTAL_CODE,
  BIRTH_DATE,
  OTHER_EXPIRY,
  OPTION_BITS,
  PROTOCOL,
  SCREEN_LENGTH,
  COUNTER16,
  COUNTER32,
  POINTERS,
  RESERVED,
};

// One field as drawn, before it has a place: `field.pos` stays 0 until real_board lays the fields
// out, and nothing may be written or described before that.
struct Planned {
  RealBoardField field;
  Holds holds;
  std::uint16_t size_key = 0;  // SIZE as described (0 for none)
  std::uint8_t flag = 0;
};

// The longest value of each text.
int longest_of(Holds h) {
  // Each number must cover the longest string make_user can give: "Sysop of the Lighthouse BBS" is
  // 27 characters, a password such as QUARTZ99 is 8. A longer entry in the tables above needs its
  // number raised, or put_text may cut the value.
  switch (h) {
    case Holds::NAME:
      return 24;
    case Holds::CITY:
      return 14;
    case Holds::PASSWORD:
      return 8;
    case Holds::PHONE:
      return 13;
    case Holds::COMMENT:
      return 27;
    case Holds::ALIAS:
      return 14;
    case Holds::STREET:
      return 16;
    case Holds::COMPUTER:
      return 10;
    case Holds::POSTAL_CODE:
      return 5;
    default:
      return 0;
  }
}

Planned text_field(Random& r, int slot, const char* what, Holds holds, bool stale) {
  Planned p;
  const std::uint16_t kind = r.chance(stale ? 70 : 50) ? FIELD_LENGTH_PREFIXED : FIELD_BLANK_PADDED;
  // A length-prefixed city of up to 14 characters takes 15 bytes with its length byte, and up to 6
  // more that no current value reaches.
  const int size = longest_of(holds) + (kind == FIELD_LENGTH_PREFIXED ? 1 : 0) +
                   r.pick(std::vector<int>{0, 0, 1, 2, 4, 6});
  p.field = {slot, what, 0, static_cast<std::uint32_t>(size), kind};
  p.holds = holds;
  p.size_key = static_cast<std::uint16_t>(size);
  return p;
}

Planned number_field(int slot, const char* what, Holds holds, std::uint16_t kind,
                     std::uint32_t size, std::uint16_t size_key = 0) {
  // Dates and the time go through here as well. A `size_key` of 0 makes described() leave the SIZE
  // line out.
  Planned p;
  p.field = {slot, what, 0, size, kind};
  p.holds = holds;
  p.size_key = size_key;
  return p;
}

Planned date_field(Random& r, int slot, const char* what, Holds holds) {
  const std::uint16_t kind =
      static_cast<std::uint16_t>(r.pick(std::vector<int>{25, 25, 28, 29, 4}));
  if (kind == FIELD_DATE_TEXT) {
    // MM-DD-YY fills 8 characters; the ninth byte, when there is one, stays zero.
    const int size = r.pick(std::vector<int>{8, 8, 9});
    return number_field(slot, what, holds, kind, static_cast<std::uint32_t>(size),
                        static_cast<std::uint16_t>(size));
  }
  return number_field(slot, what, holds, kind, 2);
}

// The mapped fields, in an order that keeps each kind of content in slot
// order, with some that the board has not.
std::vector<Planned> mapped_fields(Random& r, bool stale, std::set<int>& zero,
                                   std::set<int>& scaled) {
  // Each inner list is a queue of one kind of content in slot order. Taking from the front of a
  // random queue mixes the kinds while leaving, say, last call, first call and expiry in that
  // order.
  std::vector<std::vector<Planned>> classes;
  classes.push_back({text_field(r, NAME_SLOT, "name", Holds::NAME, stale)});
  classes.push_back({text_field(r, CITY_SLOT, "city", Holds::CITY, stale)});
  classes.push_back({text_field(r, PASSWORD_SLOT, "password", Holds::PASSWORD, stale)});
  classes.push_back({text_field(r, PHONE1_SLOT, "phone 1", Holds::PHONE, false),
                     text_field(r, PHONE2_SLOT, "phone 2", Holds::PHONE, false)});
  classes.push_back({text_field(r, COMMENT1_SLOT, "comment 1", Holds::COMMENT, stale),
                     text_field(r, COMMENT2_SLOT, "comment 2", Holds::COMMENT, stale)});
  classes.push_back({date_field(r, DATE87_SLOT, "last call", Holds::LAST_CALL),
                     date_field(r, DATE101_SLOT, "first call", Holds::FIRST_CALL),
                     date_field(r, DATE185_SLOT, "expiry", Holds::EXPIRY)});
  const bool minutes = r.chance(20);
  classes.push_back({number_field(TIME93_SLOT, "time", Holds::TIME,
                                  minutes ? FIELD_WORD : FIELD_TIME_TEXT, minutes ? 2 : 5)});
  std::vector<Planned> numbers;
  for (const int slot : {WORD108_SLOT, BYTE110_SLOT, WORD111_SLOT, WORD113_SLOT, REAL115_SLOT,
                         WORD183_SLOT, BYTE191_SLOT, REAL208_SLOT, REAL216_SLOT}) {
    const bool real = type_fed_by(slot) == FIELD_MBF_DOUBLE;
    const bool byte = type_fed_by(slot) == FIELD_BYTE;
    std::uint16_t kind = real   ? static_cast<std::uint16_t>(r.pick(std::vector<int>{14, 14, 6}))
                         : byte ? FIELD_BYTE
                                : static_cast<std::uint16_t>(r.pick(std::vector<int>{3, 4, 4, 6}));
    const std::uint32_t size = kind == FIELD_MBF_DOUBLE ? 8
                               : kind == FIELD_INT32    ? 4
                               : byte                   ? 1
                                                        : 2;
    Planned p = number_field(slot, real ? "real" : "counter", real ? Holds::REAL : Holds::COUNTER,
                             kind, size, kind == FIELD_MBF_DOUBLE && r.chance(50) ? 8 : 0);
    if (real && r.chance(50)) {
      p.flag = 1;
      scaled.insert(slot);
    }
    numbers.push_back(p);
  }
  classes.push_back(numbers);
  // A board without a city, a second phone or some counters.
  const std::vector<int> optional = {CITY_SLOT,    PHONE2_SLOT,  COMMENT2_SLOT,
                                     WORD113_SLOT, REAL216_SLOT, DATE185_SLOT};
  // The set swallows a repeated draw: two draws of PHONE2_SLOT leave out one field, not two.
  for (int n = r.pick(std::vector<int>{0, 0, 1, 2}); n > 0; --n)
    zero.insert(r.pick(optional));
  std::vector<Planned> order;
  for (;;) {
    std::vector<std::size_t> open;
    for (std::size_t c = 0; c < classes.size(); ++c) {
      if (!classes[c].empty()) open.push_back(c);
    }
    if (open.empty()) break;
    std::vector<Planned>& c =
        classes[open[static_cast<std::size_t>(r.between(0, static_cast<int>(open.size()) - 1))]];
    // A slot in `zero` is left out of the order but still taken off its queue, or the loop would
    // never empty it.
    if (zero.count(c.front().field.slot) == 0) order.push_back(c.front());
    c.erase(c.begin());
  }
  return order;
}

std::vector<Planned> extra_fields(Random& r, bool stale) {
  // Slot -1 marks a field that feeds no slot of the mapping; real_board tells the two sorts apart
  // by the sign.
  std::vector<Planned> all;
  all.push_back(text_field(r, -1, "alias", Holds::ALIAS, stale));
  all.push_back(text_field(r, -1, "street", Holds::STREET, stale));
  all.push_back(text_field(r, -1, "computer", Holds::COMPUTER, stale));
  all.push_back(text_field(r, -1, "postal code", Holds::POSTAL_CODE, false));
  all.push_back(date_field(r, -1, "birth date", Holds::BIRTH_DATE));
  all.push_back(date_field(r, -1, "expiry of a subscription", Holds::OTHER_EXPIRY));
  all.push_back(number_field(-1, "option bits", Holds::OPTION_BITS, FIELD_BYTE, 1));
  all.push_back(number_field(-1, "more option bits", Holds::OPTION_BITS, FIELD_BYTE, 1));
  all.push_back(number_field(-1, "protocol letter", Holds::PROTOCOL, FIELD_BYTE, 1));
  all.push_back(number_field(-1, "screen length", Holds::SCREEN_LENGTH, FIELD_BYTE, 1));
  all.push_back(number_field(-1, "a 16-bit counter", Holds::COUNTER16, FIELD_WORD, 2));
  all.push_back(number_field(-1, "a 32-bit counter", Holds::COUNTER32, FIELD_INT32, 4));
  // 4 to 16 bytes and always an even count, since put() fills it two bytes at a time.
  all.push_back(number_field(-1, "pointers", Holds::POINTERS, FIELD_WORD,
                             static_cast<std::uint32_t>(2 * r.between(2, 8))));
  all.push_back(number_field(-1, "reserved", Holds::RESERVED, FIELD_NONE,
                             static_cast<std::uint32_t>(r.between(2, 16))));
  all.push_back(number_field(-1, "more reserved", Holds::RESERVED, FIELD_NONE,
                             static_cast<std::uint32_t>(r.between(1, 8))));
  // Up to fifteen of them.
  for (std::size_t i = all.size(); i > 1; --i)
    std::swap(all[i - 1], all[static_cast<std::size_t>(r.between(0, static_cast<int>(i) - 1))]);
  // Cut after the shuffle, so which of the fifteen are lost is random; between 6 and 15 stay.
  all.resize(static_cast<std::size_t>(r.between(6, static_cast<int>(all.size()))));
  return all;
}

// The values of one user.
struct User {
  bool deleted = false;
  std::string name, city, password, phone1, phone2, comment1, comment2;
  std::string alias, street, computer, postal;
  // Day numbers, 0 for no date. All stay below 65536, so two bytes hold them: the largest, an
  // expiry, is at most 38352 + 4000 = 42352.
  int last_call = 0, first_call = 0, expiry = 0, birth = 0, other_expiry = 0;
  int minutes = 0;
};

std::string phone(Random& r) {
  char text[16];
  std::snprintf(text, sizeof text, "(%03d)%03d-%04d", r.between(201, 989), r.between(200, 999),
                r.between(0, 9999));
  return text;
}

User make_user(Random& r) {
  User u;
  // One draw shares out the deleted users: 1 to 3 clear the name, 4 and 5 replace it, 6 to 100
  // keep it.
  const int fate = r.between(1, 100);
  u.name = std::string(r.pick(FIRST_NAMES)) + " " + r.pick(LAST_NAMES);
  if (fate <= 3) u.name.clear();  // a deleted user's name, cleared
  if (fate == 4) u.name = "DELETED USER";
  if (fate == 5) u.name = "NEWUSER";
  u.deleted = fate <= 5;
  u.city = r.chance(90) ? r.pick(CITIES) : "";
  u.password = std::string(r.pick(WORDS)) + std::to_string(r.between(1, 99));
  u.phone1 = r.chance(92) ? phone(r) : "";
  u.phone2 = r.chance(60) ? phone(r) : "";
  u.comment1 = r.chance(70) ? r.pick(COMMENTS) : "";
  u.comment2 = r.chance(40) ? r.pick(COMMENTS) : "";
  u.alias = r.chance(80) ? std::string(r.pick(WORDS)) + "_" + r.pick(WORDS) : "";
  u.street = r.chance(75) ? r.pick(STREETS) : "";
  u.computer = r.chance(70) ? r.pick(COMPUTERS) : "";
  u.postal = r.chance(75) ? std::to_string(r.between(10000, 99999)) : "";
  u.first_call = r.between(32874, 38352);  // 1990 to 2004
  u.last_call = u.first_call + r.between(0, 3000);
  u.expiry = r.chance(80) ? u.first_call + r.between(365, 4000) : 0;
  u.birth = r.chance(85) ? r.between(11000, 33000) : 0;  // 1930 to 1990
  u.other_expiry = r.chance(5) ? u.first_call + r.between(30, 900) : 0;
  u.minutes = r.between(0, 1439);
  return u;
}

// Low byte first: 1500 in 2 bytes gives DC 05. `bytes` may be 4 at most, as a shift by 32 is
// undefined for a 32-bit value.
void put_le(std::uint8_t* at, std::uint32_t value, std::uint32_t bytes) {
  for (std::uint32_t i = 0; i < bytes; ++i)
    at[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// Reads month, day and year back out of the MM-DD-YY text and packs them, with the years since
// 1980 in the top seven bits: 03-15-91 gives 11 << 9 | 3 << 5 | 15 = 0x166F.
std::uint16_t dos_date(int day_number) {
  const char* t = day_number_to_date(static_cast<std::uint16_t>(day_number));
  const int month = (t[0] - '0') * 10 + (t[1] - '0');
  const int day = (t[3] - '0') * 10 + (t[4] - '0');
  int year = (t[6] - '0') * 10 + (t[7] - '0');
  year += year < 79 ? 2000 : 1900;
  if (year < 1980) return 0;
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// A text at `at`: length-prefixed over what an earlier value left, or
// blank-padded.
void put_text(std::uint8_t* at, const RealBoardField& f, const std::string& value,
              const std::string& earlier) {
  if (f.kind == FIELD_BLANK_PADDED) {
    std::memset(at, ' ', f.size);
    std::memcpy(at, value.data(), std::min<std::size_t>(value.size(), f.size));
    return;
  }
  const std::size_t room = f.size - 1;
  std::memset(at, 0, f.size);
  // The earlier value goes in first and the new one over its start. With 14 characters of room,
  // "DENVER, CO ROSE" and then "BOSTON, MA" leave a length of 10, the new city and " ROS" behind
  // it. In the other order the old text would overwrite the value.
  std::memcpy(at + 1, earlier.data(), std::min(earlier.size(), room));
  const std::size_t n = std::min(value.size(), room);
  // One byte holds the length, so `room` must stay within 255; the longest text field planned here
  // is 27 + 1 + 6 = 34 bytes.
  at[0] = static_cast<std::uint8_t>(n);
  std::memcpy(at + 1, value.data(), n);
}

void put_date(std::uint8_t* at, const RealBoardField& f, int day_number) {
  switch (f.kind) {
    case FIELD_DATE_TEXT:
      // No date leaves the bytes as they are, which are the zeros make() was handed.
      if (day_number != 0)
        std::memcpy(at, day_number_to_date(static_cast<std::uint16_t>(day_number)), 8);
      break;
    case FIELD_DOS_DATE:
    case FIELD_DOS_DATE_HIGH: {
      std::uint16_t d = day_number == 0 ? 0 : dos_date(day_number);
      // Swapped first so that put_le, which writes the low byte first, puts the high byte in
      // front: 0x166F comes out as 16 6F.
      if (f.kind == FIELD_DOS_DATE_HIGH) d = static_cast<std::uint16_t>((d >> 8) | (d << 8));
      put_le(at, d, 2);
      break;
    }
    default:
      put_le(at, static_cast<std::uint32_t>(day_number), 2);
  }
}

void put_number(std::uint8_t* at, const RealBoardField& f, std::int32_t value) {
  if (f.kind == FIELD_MBF_DOUBLE) {
    mbf_double real;
    put_mbf_double(real, value);
    std::memcpy(at, real.bytes, 8);
    return;
  }
  put_le(at, static_cast<std::uint32_t>(value), f.size);
}

// Holds references to the generator and the planned fields, so both must outlive it, and the
// fields need their final positions before make() is called.
class BodyMaker {
 public:
  BodyMaker(Random& r, const std::vector<Planned>& fields) : r_(r), fields_(fields) {}

  // `body` must be zeroed and reach past the last field: each value is written at its own
  // position, and bytes no writer touches stay as they came.
  void make(const User& u, std::uint8_t* body) {
    for (const Planned& p : fields_)
      put(p, u, body + p.field.pos);
  }

 private:
  // An earlier value of the same field, longer than most, behind the text.
  std::string earlier(Holds h) {
    // 40 times in 100 nothing lies behind the text. Otherwise a whole other user is made for the
    // one string, which takes many draws from the shared generator.
    if (!r_.chance(60)) return {};
    const User other = make_user(r_);
    return text_of(h, other) + " " + r_.pick(WORDS);
  }
  // Gives comment1 for either comment line, which is enough for earlier(); put() itself chooses
  // the line by slot.
  static std::string text_of(Holds h, const User& u) {
    switch (h) {
      case Holds::NAME:
        return u.name;
      case Holds::CITY:
        return u.city;
      case Holds::PASSWORD:
        return u.password;
      case Holds::COMMENT:
        return u.comment1;
      case Holds::ALIAS:
        return u.alias;
      case Holds::STREET:
        return u.street;
      case Holds::COMPUTER:
        return u.computer;
      case Holds::POSTAL_CODE:
        return u.postal;
      default:
        return {};
    }
  }
  void put(const Planned& p, const User& u, std::uint8_t* at) {
    const RealBoardField& f = p.field;
    switch (p.holds) {
      case Holds::PHONE:
        // Phones get no earlier text, so what follows a short or empty number in a length-prefixed
        // field is zeros.
        put_text(at, f, f.slot == PHONE1_SLOT ? u.phone1 : u.phone2, {});
        return;
      case Holds::COMMENT:
        put_text(at, f, f.slot == COMMENT1_SLOT ? u.comment1 : u.comment2, earlier(p.holds));
        return;
      case Holds::NAME:
      case Holds::CITY:
      case Holds::PASSWORD:
      case Holds::ALIAS:
      case Holds::STREET:
      case Holds::COMPUTER:
      case Holds::POSTAL_CODE:
        put_text(at, f, text_of(p.holds, u), earlier(p.holds));
        return;
      case Holds::LAST_CALL:
        put_date(at, f, u.last_call);
        return;
      case Holds::FIRST_CALL:
        put_date(at, f, u.first_call);
        return;
      case Holds::EXPIRY:
        put_date(at, f, u.expiry);
        return;
      case Holds::BIRTH_DATE:
        put_date(at, f, u.birth);
        return;
      case Holds::OTHER_EXPIRY:
        put_date(at, f, u.other_expiry);
        return;
      case Holds::TIME:
        if (f.kind == FIELD_TIME_TEXT) {
          char t[16];
          // 754 minutes become 12:34. The copy takes five characters and leaves out the final zero
          // of `t`, which would spill into the next field.
          std::snprintf(t, sizeof t, "%02d:%02d", u.minutes / 60, u.minutes % 60);
          std::memcpy(at, t, 5);
        } else {
          put_le(at, static_cast<std::uint32_t>(u.minutes), 2);
        }
        return;
      case Holds::COUNTER:
        // Screen lines and protocol letters fit in one byte, while 5000 needs two, so the slot has
        // to choose the range.
        put_number(at, f,
                   f.slot == BYTE110_SLOT   ? r_.pick(SCREEN_LINES)
                   : f.slot == BYTE191_SLOT ? r_.pick(PROTOCOLS)
                   : f.slot == WORD183_SLOT ? r_.between(30, 240)
                                            : r_.between(0, 5000));
        return;
      case Holds::REAL:
        put_number(at, f, r_.between(0, 900000));
        return;
      case Holds::OPTION_BITS:
        at[0] = static_cast<std::uint8_t>(r_.pick(OPTION_BITS));
        return;
      case Holds::PROTOCOL:
        at[0] = static_cast<std::uint8_t>(r_.pick(PROTOCOLS));
        return;
      case Holds::SCREEN_LENGTH:
        at[0] = static_cast<std::uint8_t>(r_.pick(SCREEN_LINES));
        return;
      case Holds::COUNTER16:
        put_le(at, static_cast<std::uint32_t>(r_.between(0, 20000)), 2);
        return;
      case Holds::COUNTER32:
        put_le(at, static_cast<std::uint32_t>(r_.between(0, 3000000)), 4);
        return;
      case Holds::POINTERS:
        if (r_.chance(10)) {
          for (std::uint32_t i = 0; i < f.size; i += 2)
            put_le(at + i, static_cast<std::uint32_t>(r_.between(1, 4000)), 2);
        }
        return;
      case Holds::RESERVED:
        return;
    }
  }

  Random& r_;
  const std::vector<Planned>& fields_;
};

// The lines that describe `f` in `slot`.
std::vector<std::string> described(int slot, const Planned& p) {
  const std::string at = "FIELD[" + std::to_string(slot) + "].";
  std::vector<std::string> lines = {at + "POS=" + std::to_string(p.field.pos)};
  if (p.size_key != 0) lines.push_back(at + "SIZE=" + std::to_string(p.size_key));
  lines.push_back(at + "TYPE=" + std::to_string(p.field.kind));
  if (p.flag != 0) lines.push_back(at + "FLAG=1");
  return lines;
}

}  // namespace

RealBoard real_board(std::uint32_t seed, std::uint32_t records, const RealBoardTraits& traits) {
  // The multiplication wraps around at 32 bits, and as the factor is odd, different seeds still
  // give different generator seeds.
  Random r(seed * 2654435761U + 17);
  RealBoard board;
  board.name = "real" + std::to_string(seed);
  std::vector<Planned> fields = mapped_fields(r, traits.stale, board.zero, board.scaled);
  if (traits.extras) {
    std::vector<Planned> extras = extra_fields(r, traits.stale);
    for (Planned& e : extras) {
      // Any place from the front to behind the last field; inserting leaves the mapped fields in
      // their order among themselves.
      const auto at = static_cast<std::ptrdiff_t>(r.between(0, static_cast<int>(fields.size())));
      fields.insert(fields.begin() + at, e);
    }
  }
  // One after another, around the security name.
  std::uint32_t pos = static_cast<std::uint32_t>(r.pick(std::vector<int>{0, 0, 1, 2}));
  for (Planned& p : fields) {
    // A field that would overlap the name moves behind it whole, and the bytes skipped stay zero:
    // 9 bytes starting 4 before the name would cover its first 5.
    if (pos < SECURITY_NAME_END && pos + p.field.size > SECURITY_NAME_OFFSET)
      pos = SECURITY_NAME_END;
    p.field.pos = pos;
    pos += p.field.size;
  }
  // A record must hold the whole security name even when the fields end before it; past that, 0, 4
  // or 20 unused bytes follow the last field.
  const std::uint32_t rsize = std::max<std::uint32_t>(
      pos + static_cast<std::uint32_t>(r.pick(std::vector<int>{0, 0, 4, 20})), SECURITY_NAME_END);
  const std::uint32_t fhdr = static_cast<std::uint32_t>(r.pick(std::vector<int>{0, 4, 128, 256}));
  const std::uint32_t rhdr = static_cast<std::uint32_t>(r.pick(std::vector<int>{0, 2, 6}));
  const std::uint32_t rftr = static_cast<std::uint32_t>(r.pick(std::vector<int>{0, 2, 8}));
  const std::uint32_t fftr = static_cast<std::uint32_t>(r.pick(std::vector<int>{0, 16, 64}));
  board.records = records;
  board.record_length = rhdr + rsize + rftr;
  board.file_header = fhdr;

  std::vector<std::string> head = {
      "Tarnvale Source Description File", "FHDR=" + std::to_string(fhdr),
      "RHDR=" + std::to_string(rhdr),     "RSIZE=" + std::to_string(rsize),
      "RFTR=" + std::to_string(rftr),     "FFTR=" + std::to_string(fftr)};
  std::vector<std::string> mapped, extra;
  for (const int slot : board.zero)
    mapped.push_back("FIELD[" + std::to_string(slot) + "].TYPE=30");
  std::size_t spare = 0;
  for (const Planned& p : fields) {
    board.fields.push_back(p.field);
    if (p.field.slot >= 0) {
      for (const std::string& line : described(p.field.slot, p))
        mapped.push_back(line);
    } else if (spare < std::size(SPARE_SLOTS)) {
      // Extras are described as plain stretches of bytes, kind FIELD_NONE with the full width as
      // SIZE, while spare slots last; those beyond them appear in `board.fields` alone. `known` is
      // a copy, so the plan the values are written by keeps its real kind.
      Planned known = p;
      known.field.kind = FIELD_NONE;
      known.size_key = static_cast<std::uint16_t>(p.field.size);
      known.flag = 0;
      for (const std::string& line : described(SPARE_SLOTS[spare++], known))
        extra.push_back(line);
    }
  }
  std::vector<std::string> all = head;
  all.insert(all.end(), mapped.begin(), mapped.end());
  // Taken before the extra lines are added: `description` has the mapped slots alone,
  // `described_all` the extras too. Building it after the insert would give both the same text.
  board.description = crlf_lines(all);
  all.insert(all.end(), extra.begin(), extra.end());
  board.described_all = crlf_lines(all);
  board.security =
      crlf_lines({"Security Definition File", "  5 LOCKOUT", " 10 GUEST", " 20 NEWBIE",
                  " 30 MEMBER", " 50 SUBSCRIBER", " 80 VIP", "100 COSYSOP", "255 SYSOP"});

  std::string& s = board.source;
  std::string header(fhdr, '\0');
  const std::string title = "WILDCAT USERS " + std::to_string(records);
  // The title is cut to the header's length: a header of 4 bytes holds WILD, one of 0 stays empty,
  // and a longer one keeps zeros behind the title.
  header.replace(0, std::min<std::size_t>(title.size(), fhdr), title.substr(0, fhdr));
  s += header;
  BodyMaker maker(r, fields);
  std::vector<std::uint8_t> body(rsize + 32);
  for (std::uint32_t i = 0; i < records; ++i) {
    // Without this, a field skipped for this user, such as an absent date or the pointers, would
    // still show the previous user's bytes.
    std::fill(body.begin(), body.end(), 0);
    const User u = make_user(r);
    maker.make(u, body.data());
    std::string profile = r.pick(PROFILES);
    // Padded with blanks to the ten bytes copied next; SUBSCRIBER fills them exactly.
    profile.resize(10, ' ');
    std::memcpy(body.data() + SECURITY_NAME_OFFSET, profile.data(), 10);
    std::string record_header(rhdr, '\0');
    // Further header bytes are zero. The byte tells a deleted user even where the name is DELETED
    // USER or NEWUSER rather than empty.
    if (rhdr != 0) record_header[0] = u.deleted ? '\0' : '\x01';
    std::string record_footer(rftr, '\0');
    // The record's index, low byte first, in at most four bytes: record 300 gives 2C 01 in a
    // footer of 2, and in one of 8 six zeros follow.
    for (std::uint32_t b = 0; b < rftr && b < 4; ++b)
      record_footer[b] = static_cast<char>((i >> (8 * b)) & 0xFF);
    s += record_header + std::string(reinterpret_cast<const char*>(body.data()), rsize) +
         record_footer;
  }
  s += std::string(fftr, '\x1A');
  return board;
}
