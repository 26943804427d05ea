#include "userrec/user_record.h"

#include <cstring>

#include "convert/text_forms.h"

UserRecord user_record{};

namespace {

// N is deduced from the array, so the width passed on cannot disagree with the field.
template <std::size_t N>
void put_text(std::uint8_t (&field)[N], const char* text) {
  static_assert(N <= 255);
  // At most 255 characters ever reach a field, so longer texts need not be
  // measured further, and the size fits its 16 bits.
  if (text == nullptr) text = "";
  std::size_t length = 0;
  while (length < 255 && text[length] != '\0')
    ++length;
  // The size includes the terminator: "00:00" is passed as 6, and an empty text as 1.
  copy_text_field(field, static_cast<std::int16_t>(N), FIELD_BLANK_PADDED, text,
                  static_cast<std::int16_t>(length + 1), FIELD_NUL_TERMINATED);
}

void put_word(std::uint8_t (&field)[2], std::uint16_t value) {
  // Writing the bytes one by one keeps the stored order independent of the host: 0x1234 becomes
  // 0x34, 0x12.
  field[0] = static_cast<std::uint8_t>(value);
  field[1] = static_cast<std::uint8_t>(value >> 8U);
}

void put_zero_reals(UserRecord& record) {
  put_mbf_double(record.real115, 0);
  put_mbf_double(record.real208, 0);
  put_mbf_double(record.real216, 0);
  for (mbf_single& real : record.reals225)
    put_mbf_single(real, 0);
}

}  // namespace

void fill_sysop_record(UserRecord& r, const char* sysop_password) {
  put_text(r.userName, "SYSOP RECORD");
  put_text(r.city, "CITY, STATE");
  put_text(r.password, sysop_password);
  put_text(r.phone1, "(000)000-0000");
  put_text(r.phone2, "(000)000-0000");
  put_text(r.date87, "000000");
  put_text(r.time93, "00:00");
  r.flag98 = 'N';
  r.flag99 = 'N';
  r.byte100 = 0;
  put_text(r.date101, "000000");
  r.securityLevel = 255;
  put_word(r.word108, 0);
  r.byte110 = 22;
  put_word(r.word111, 0);
  put_word(r.word113, 0);
  put_text(r.comment1, "COMMENT FIELD 1");
  put_text(r.comment2, "COMMENT FIELD 2");
  put_word(r.word183, 0);
  put_text(r.date185, "000000");
  r.byte191 = 255;
  r.byte192 = 0;
  std::memset(r.bytes193, 0, sizeof r.bytes193);
  std::memset(r.bytes198, 0, sizeof r.bytes198);
  std::memset(r.bytes203, 0, sizeof r.bytes203);
  r.flag224 = 'N';
  put_word(r.word385, 0);
  put_word(r.word387, 0);
  r.byte389 = 0;
  std::memset(r.bytes390, 0, sizeof r.bytes390);
  put_word(r.word398, 0);
  put_zero_reals(r);
}

void prepare_user_records(UserRecord& record) {
  put_text(record.userName, "");
  record.securityLevel = 0;
  record.byte191 = 0;
}

void fill_sysop_record(const char* sysop_password) {
  fill_sysop_record(user_record, sysop_password);
}

void prepare_user_records() {
  prepare_user_records(user_record);
}
