// list-users [--show-passwords] DESTFILE
//
// Prints a Drovane users file as a table, one row per 400-byte record, so a
// sysop can check a conversion. Passwords are shown as asterisks unless asked.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/mbf.h"
#include "userrec/user_record.h"

namespace {

constexpr std::size_t kRecordSize = 400;

template <typename Field>
const std::uint8_t* bytes_of(const Field& field) {
  return reinterpret_cast<const std::uint8_t*>(&field);
}

std::string text(const std::uint8_t* p, std::size_t width) {
  std::string t;
  for (std::size_t i = 0; i < width; ++i) {
    unsigned char c = p[i];
    t.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.');
  }
  while (!t.empty() && t.back() == ' ')
    t.pop_back();
  return t;
}

unsigned word(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}

// "MMDDYY" as MM-DD-YY.
std::string date(const std::uint8_t* p) {
  std::string t = text(p, 6);
  if (t.size() != 6) return t;
  return t.substr(0, 2) + "-" + t.substr(2, 2) + "-" + t.substr(4, 2);
}

}  // namespace

int main(int argc, char** argv) {
  bool show_passwords = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--show-passwords") == 0) {
      show_passwords = true;
    } else if (path == nullptr) {
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (path == nullptr) {
    std::fputs("Usage:  list-users [--show-passwords] DESTFILE\n", stderr);
    return 1;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::printf("Error!  Cannot open %s\n", path);
    return 1;
  }
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  if (data.size() % kRecordSize != 0) {
    std::printf("Error!  %s is %zu bytes long, not a whole number of %zu-byte records.\n", path,
                data.size(), kRecordSize);
    return 1;
  }
  std::printf(
      "%4s  %-25s %-24s %-12s %-13s %-13s %-8s %-5s %-8s %3s %5s %3s %5s %5s %10s %5s "
      "%-8s %3s %10s %10s\n",
      "#", "Name", "City", "Password", "Phone 1", "Phone 2", "Date 87", "Time", "Date 101", "Sec",
      "W108", "B110", "W111", "W113", "Real 115", "W183", "Date 185", "B191", "Real 208",
      "Real 216");
  for (std::size_t at = 0, number = 0; at < data.size(); at += kRecordSize, ++number) {
    UserRecord r;
    std::memcpy(&r, data.data() + at, kRecordSize);
    std::string password = text(bytes_of(r.password), 12);
    if (!show_passwords && !password.empty()) password = "********";
    std::printf(
        "%4zu  %-25s %-24s %-12s %-13s %-13s %-8s %-5s %-8s %3u %5u %3u %5u %5u %10ld %5u "
        "%-8s %3u %10ld %10ld\n",
        number, text(bytes_of(r.userName), 25).c_str(), text(bytes_of(r.city), 24).c_str(),
        password.c_str(), text(bytes_of(r.phone1), 13).c_str(),
        text(bytes_of(r.phone2), 13).c_str(), date(bytes_of(r.date87)).c_str(),
        text(bytes_of(r.time93), 5).c_str(), date(bytes_of(r.date101)).c_str(),
        unsigned{r.securityLevel}, word(bytes_of(r.word108)), unsigned{r.byte110},
        word(bytes_of(r.word111)), word(bytes_of(r.word113)),
        static_cast<long>(get_mbf_double(r.real115)), word(bytes_of(r.word183)),
        date(bytes_of(r.date185)).c_str(), unsigned{r.byte191},
        static_cast<long>(get_mbf_double(r.real208)), static_cast<long>(get_mbf_double(r.real216)));
  }
  return 0;
}
