// The security profiles of the users to be written, counted in constant
// memory, and whether the security definitions list each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "describe/security.h"

// A profile name as the lookup reads it: up to the first NUL of the 10 bytes,
// trailing blanks dropped; zero bytes behind it.
struct ProfileName {
  std::uint8_t bytes[SECURITY_NAME_SIZE];
  bool operator==(const ProfileName& o) const;
};

// The profile name of the record body at `body`.
ProfileName profile_name_of(const std::uint8_t* body);

// Whether the security definitions list a profile name: the table's own
// lookup over a copy of it in which every entry gives level 11, so that 11
// means an entry matched and 10 that none did.
class ListedNames {
 public:
  explicit ListedNames(const SecurityTable& table);
  // The SECURITY_NAME_SIZE bytes at `name`, as the lookup reads them.
  bool lists(const std::uint8_t* name) const;

 private:
  SecurityTable marked_;
};

struct Profile {
  ProfileName name{};
  std::uint64_t users = 0;
  std::uint8_t level = 0;
  bool listed = false;  // whether the security table names it
  bool used = false;
};

// Counts users by profile name in constant memory: names beyond the table's
// room are counted together.
class ProfileCounts {
 public:
  static constexpr std::size_t ROOM = 4096;
  static constexpr std::size_t SLOTS = 8192;

  // `table` decides which names are listed; it is copied.
  explicit ProfileCounts(const SecurityTable& table);

  // One user to be written: its record body and the level the mapping gave.
  void count(const std::uint8_t* body, std::uint8_t level);

  // Most frequent first, then by name.
  std::vector<Profile> sorted() const;
  std::uint64_t others() const { return others_; }
  // The names the table lacks, and their users.
  std::uint64_t lacking() const { return lacking_; }
  std::uint64_t lacking_users() const { return lacking_users_; }

 private:
  ListedNames listed_;
  std::vector<Profile> slots_;
  std::size_t used_ = 0;
  std::uint64_t others_ = 0;
  std::uint64_t lacking_ = 0;
  std::uint64_t lacking_users_ = 0;
  // The name's profile, made if there is room; none when the room is
  // full (the user is counted among the others).
  Profile* find(const std::uint8_t* body, std::uint8_t level);
  void counted(Profile& p);
  // The profile of the last bytes seen at each of a few places, by the raw
  // bytes of the name: a board writes each name the same way, so this finds
  // nearly every user's without trimming or hashing the name.
  struct Seen {
    std::uint64_t low = 0;
    std::uint16_t high = 0;
    Profile* profile = nullptr;
  };
  static constexpr std::size_t SEEN = 64;
  Seen seen_[SEEN] = {};
};
