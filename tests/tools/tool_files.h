// A small board for the tools' tests: a layout, security definitions and
// source records written out by hand.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// Lines of a text file with CR LF line ends.
inline std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines)
    s += l + "\r\n";
  return s;
}

// A record body of 160 bytes: a blank-padded name of 20 bytes at 0, a
// length-prefixed city of 11 at 20, a blank-padded password of 8 at 31, a
// date text at 40, a time at 50, a packed DOS date at 56, a packed real at 60,
// a word at 70, and the security profile at 145. The board has none of the
// other fields the mapping reads: they are described as zero.
inline std::vector<std::string> small_layout(int fhdr = 4, int fftr = 2, int rsize = 160) {
  std::vector<std::string> lines = {"Tarnvale Source Description File",
                                    "FHDR=" + std::to_string(fhdr),
                                    "RHDR=1",
                                    "RSIZE=" + std::to_string(rsize),
                                    "RFTR=1",
                                    "FFTR=" + std::to_string(fftr),
                                    "FIELD[0].POS=0",
                                    "FIELD[0].SIZE=20",
                                    "FIELD[0].TYPE=9",
                                    "FIELD[1].POS=20",
                                    "FIELD[1].SIZE=11",
                                    "FIELD[1].TYPE=8",
                                    "FIELD[2].POS=31",
                                    "FIELD[2].SIZE=8",
                                    "FIELD[2].TYPE=9",
                                    "FIELD[5].POS=40",
                                    "FIELD[5].TYPE=25",
                                    "FIELD[6].POS=50",
                                    "FIELD[6].TYPE=27",
                                    "FIELD[17].POS=56",
                                    "FIELD[17].TYPE=28",
                                    "FIELD[19].POS=70",
                                    "FIELD[19].TYPE=4",
                                    "FIELD[23].POS=60",
                                    "FIELD[23].TYPE=14"};
  for (int slot : {3, 4, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30})
    lines.push_back("FIELD[" + std::to_string(slot) + "].TYPE=30");
  return lines;
}

inline const std::vector<std::string> kSmallSecurity = {"Security Definition File", " 30 MEMBER",
                                                        "255 SYSOP"};

struct SmallUser {
  std::string name, city, password, date, time;
  std::string dos_date;  // 2 bytes, low byte first
  std::string real;      // 8 bytes
  std::string word;      // 2 bytes, low byte first
  std::string profile;
};

inline std::string small_body(const SmallUser& u) {
  std::string b(160, '\0');
  auto padded = [&](std::size_t at, std::size_t width, const std::string& t) {
    std::string f = t;
    f.resize(width, ' ');
    b.replace(at, width, f);
  };
  padded(0, 20, u.name);
  b[20] = static_cast<char>(u.city.size());
  b.replace(21, u.city.size(), u.city);
  padded(31, 8, u.password);
  b.replace(40, u.date.size(), u.date);
  b.replace(50, u.time.size(), u.time);
  b.replace(56, 2, u.dos_date);
  b.replace(60, 8, u.real);
  b.replace(70, 2, u.word);
  padded(145, 10, u.profile);
  return b;
}

// The users of the small board: ALICE, a NEWUSER record and BOB.
inline std::vector<SmallUser> small_users() {
  return {
      {"ALICE", "BOSTON", "PW1", "12-25-95", "07:45", std::string("\x99\x1F", 2),
       std::string("\0\0\0\0\0\0\x7A\x8A", 8), std::string("\x2C\x01", 2), "MEMBER"},
      {"NEWUSER", "", "", "", "", std::string(2, '\0'), std::string(8, '\0'), std::string(2, '\0'),
       "GUEST"},
      {"BOB", "DENVER", "PW2", "01-02-03", "23:59", std::string(2, '\0'), std::string(8, '\0'),
       std::string("\x05\x00", 2), "sysop"},
  };
}

// The source users file: a 4-byte header, each record framed by a header byte
// 01 and a footer byte FF, and a 2-byte footer.
inline std::string small_source(const std::vector<SmallUser>& users) {
  std::string s("WCU\0", 4);
  for (const SmallUser& u : users)
    s += "\x01" + small_body(u) + "\xFF";
  return s + "\x1A\x1A";
}

// Small users that differ in every field but the ones a case makes alike.
inline std::vector<SmallUser> many_users(int count) {
  std::vector<SmallUser> users;
  for (int i = 0; i < count; ++i) {
    SmallUser u = small_users()[0];
    u.name = "USER " + std::to_string(i);
    u.city = "CITY " + std::to_string(i % 7);
    u.password = "PW" + std::to_string(i);
    u.date = "12-" + std::to_string(10 + i % 18) + "-95";
    u.time = "07:" + std::to_string(10 + i % 40);
    u.dos_date = std::string(1, static_cast<char>(0x81 + i % 28)) + "\x1F";
    u.word = std::string(1, static_cast<char>(i)) + std::string(1, '\0');
    const char* const reals[] = {"", "\x81", "\x82", "\x40\x82"};  // 0, 1, 2 and 3
    u.real = std::string(8 - std::strlen(reals[i % 4]), '\0') + reals[i % 4];
    users.push_back(u);
  }
  return users;
}
