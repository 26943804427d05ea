// The destination user record: 400 bytes, written to the destination users
// file exactly as they lie in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/mbf.h"

// Every field is a byte array or a packed real (themselves byte arrays), so
// the compiler inserts no padding and the layout is the file's. 16-bit
// integers are stored low byte first.
struct UserRecord {
  std::uint8_t userName[25];
  std::uint8_t city[24];
  std::uint8_t password[12];
  std::uint8_t phone1[13];
  std::uint8_t phone2[13];
  std::uint8_t date87[6];
  std::uint8_t time93[5];
  std::uint8_t flag98;
  std::uint8_t flag99;
  std::uint8_t byte100;
  std::uint8_t date101[6];
  std::uint8_t securityLevel;
  std::uint8_t word108[2];
  std::uint8_t byte110;
  std::uint8_t word111[2];
  std::uint8_t word113[2];
  mbf_double real115;
  std::uint8_t comment1[30];
  std::uint8_t comment2[30];
  std::uint8_t word183[2];
  std::uint8_t date185[6];
  std::uint8_t byte191;
  std::uint8_t byte192;
  std::uint8_t bytes193[5];
  std::uint8_t bytes198[5];
  std::uint8_t bytes203[5];
  mbf_double real208;
  mbf_double real216;
  std::uint8_t flag224;
  mbf_single reals225[40];
  std::uint8_t word385[2];
  std::uint8_t word387[2];
  std::uint8_t byte389;
  std::uint8_t bytes390[8];
  std::uint8_t word398[2];
};

static_assert(sizeof(UserRecord) == 400);
static_assert(offsetof(UserRecord, userName) == 0);
static_assert(offsetof(UserRecord, city) == 25);
static_assert(offsetof(UserRecord, password) == 49);
static_assert(offsetof(UserRecord, phone1) == 61);
static_assert(offsetof(UserRecord, phone2) == 74);
static_assert(offsetof(UserRecord, date87) == 87);
static_assert(offsetof(UserRecord, time93) == 93);
static_assert(offsetof(UserRecord, flag98) == 98);
static_assert(offsetof(UserRecord, flag99) == 99);
static_assert(offsetof(UserRecord, byte100) == 100);
static_assert(offsetof(UserRecord, date101) == 101);
static_assert(offsetof(UserRecord, securityLevel) == 107);
static_assert(offsetof(UserRecord, word108) == 108);
static_assert(offsetof(UserRecord, byte110) == 110);
static_assert(offsetof(UserRecord, word111) == 111);
static_assert(offsetof(UserRecord, word113) == 113);
static_assert(offsetof(UserRecord, real115) == 115);
static_assert(offsetof(UserRecord, comment1) == 123);
static_assert(offsetof(UserRecord, comment2) == 153);
static_assert(offsetof(UserRecord, word183) == 183);
static_assert(offsetof(UserRecord, date185) == 185);
static_assert(offsetof(UserRecord, byte191) == 191);
static_assert(offsetof(UserRecord, byte192) == 192);
static_assert(offsetof(UserRecord, bytes193) == 193);
static_assert(offsetof(UserRecord, bytes198) == 198);
static_assert(offsetof(UserRecord, bytes203) == 203);
static_assert(offsetof(UserRecord, real208) == 208);
static_assert(offsetof(UserRecord, real216) == 216);
static_assert(offsetof(UserRecord, flag224) == 224);
static_assert(offsetof(UserRecord, reals225) == 225);
static_assert(offsetof(UserRecord, word385) == 385);
static_assert(offsetof(UserRecord, word387) == 387);
static_assert(offsetof(UserRecord, byte389) == 389);
static_assert(offsetof(UserRecord, bytes390) == 390);
static_assert(offsetof(UserRecord, word398) == 398);

// The one destination user record of the program. Its start values are all
// 400 bytes zero: zero storage, and the packed form of 0 is zero bytes.
extern UserRecord user_record;

// Fills every byte of `record` with the sysop record's values;
// `sysop_password` is cut to 12 characters and blank-padded like the other
// texts (a null pointer counts as the empty text).
void fill_sysop_record(UserRecord& record, const char* sysop_password);

// After the sysop record is written: a blank name, and security level and
// byte 191 at 0. Everything else keeps its sysop value for every user record.
void prepare_user_records(UserRecord& record);

// The same, on `user_record`.
void fill_sysop_record(const char* sysop_password);
void prepare_user_records();
