/*
 * Counts users per security profile name in an open-addressed hash table, with a small cache of
 * raw name bytes in front. A user whose bytes match the cache goes straight to the tally;
 * otherwise the name is trimmed, hashed and probed for. The cache holds pointers into the slot
 * vector, so that vector must not be resized after construction.
 */
#include "analysis/profiles.h"

#include <algorithm>
#include <cstring>

#include "records/record_mapper.h"

bool ProfileName::operator==(const ProfileName& o) const {
  return std::memcmp(bytes, o.bytes, sizeof bytes) == 0;
}

ProfileName profile_name_of(const std::uint8_t* body) {
  ProfileName n{};
  std::size_t length = 0;
  while (length < SECURITY_NAME_SIZE && body[SECURITY_NAME_OFFSET + length] != 0)
    ++length;
  while (length > 0 && body[SECURITY_NAME_OFFSET + length - 1] == ' ')
    --length;
  std::memcpy(n.bytes, body + SECURITY_NAME_OFFSET, length);
  return n;
}

ListedNames::ListedNames(const SecurityTable& table) : marked_(table) {
  for (int e = 1; e < marked_.next && e < SECURITY_ENTRY_COUNT; ++e) {
    char* entry = marked_.entries[e];
    const std::size_t length = std::strlen(entry);
    std::memcpy(entry, " 11 ", 4);
    // With three characters or fewer, the copy above overwrote the old terminator, so a new one
    // goes behind the blank.
    if (length < 4) entry[4] = '\0';
  }
}

bool ListedNames::lists(const std::uint8_t* name) const {
  return lookup_security_level(marked_, name) == 11;
}

ProfileCounts::ProfileCounts(const SecurityTable& table) : listed_(table), slots_(SLOTS) {}

void ProfileCounts::count(const std::uint8_t* body, std::uint8_t level) {
  static_assert(SECURITY_NAME_SIZE == sizeof(std::uint64_t) + sizeof(std::uint16_t));
  std::uint64_t low;
  std::uint16_t high;
  std::memcpy(&low, body + SECURITY_NAME_OFFSET, sizeof low);
  std::memcpy(&high, body + SECURITY_NAME_OFFSET + sizeof low, sizeof high);
  // The product's top six bits give 0 to 63, which must match SEEN.
  Seen& seen = seen_[((low ^ high) * 0x9E3779B97F4A7C15u) >> 58];
  if (seen.profile != nullptr && seen.low == low && seen.high == high) {
    counted(*seen.profile);
    return;
  }
  if (Profile* p = find(body, level)) {
    counted(*p);
    seen = {low, high, p};
  }
}

void ProfileCounts::counted(Profile& p) {
  ++p.users;
  if (!p.listed) ++lacking_users_;
}

Profile* ProfileCounts::find(const std::uint8_t* body, std::uint8_t level) {
  const ProfileName name = profile_name_of(body);
  std::uint32_t h = 2166136261u;
  for (std::uint8_t b : name.bytes)
    h = (h ^ b) * 16777619u;
  // Ends because ROOM fills only half of SLOTS, so a free slot is always met.
  for (std::size_t i = h % SLOTS;; i = (i + 1) % SLOTS) {
    Profile& p = slots_[i];
    if (p.used && p.name == name) return &p;
    if (!p.used) {
      // Names already held are still found when the room is full; only users with new names land
      // here, and they stay out of the lacking counts.
      if (used_ == ROOM) {
        ++others_;
        return nullptr;
      }
      p.used = true;
      p.name = name;
      // The level of the name's first user stands; later ones are not compared.
      p.level = level;
      p.listed = listed_.lists(body + SECURITY_NAME_OFFSET);
      if (!p.listed) ++lacking_;
      ++used_;
      return &p;
    }
  }
}

std::vector<Profile> ProfileCounts::sorted() const {
  std::vector<Profile> out;
  for (const Profile& p : slots_) {
    if (p.used) out.push_back(p);
  }
  std::sort(out.begin(), out.end(), [](const Profile& a, const Profile& b) {
    if (a.users != b.users) return a.users > b.users;
    return std::memcmp(a.name.bytes, b.name.bytes, SECURITY_NAME_SIZE) < 0;
  });
  return out;
}
