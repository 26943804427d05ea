#include "layout_verdict.h"

#include <algorithm>
#include <cstring>

#include "records/record_mapper.h"
#include "tool_support.h"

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
  // The bytes behind the copied part stay zero from the initialiser, so memcmp and the hash can
  // work on the whole array.
  std::memcpy(n.bytes, body + SECURITY_NAME_OFFSET, length);
  return n;
}

std::string profile_text(const ProfileName& n) {
  std::size_t length = 0;
  while (length < SECURITY_NAME_SIZE && n.bytes[length] != 0)
    ++length;
  return length == 0 ? "(blank)" : shown_text(n.bytes, length, false);
}

ListedNames::ListedNames(const SecurityTable& table) : marked_(table) {
  for (int e = 1; e < marked_.next && e < SECURITY_ENTRY_COUNT; ++e) {
    char* entry = marked_.entries[e];
    const std::size_t length = std::strlen(entry);
    // The length is taken before this copy, which overwrites the terminator of an entry shorter
    // than four characters. "AB" becomes " 11 " with a new terminator at index 4; a longer entry
    // keeps its own text from index 4 on.
    std::memcpy(entry, " 11 ", 4);
    if (length < 4) entry[4] = '\0';
  }
}

bool ListedNames::lists(const std::uint8_t* name) const {
  return lookup_security_level(marked_, name) == 11;
}

ProfileCounts::ProfileCounts(const SecurityTable& table) : listed_(table), slots_(kSlots) {}

void ProfileCounts::count(const std::uint8_t* body, std::uint8_t level) {
  const ProfileName name = profile_name_of(body);
  const auto counted = [this](Profile& p) {
    ++p.users;
    if (!p.listed) ++lacking_users_;
    last_ = &p;
  };
  if (last_ != nullptr && last_->name == name) {
    counted(*last_);
    return;
  }
  std::uint32_t h = 2166136261u;
  for (std::uint8_t b : name.bytes)
    h = (h ^ b) * 16777619u;
  // Linear probing ends because at most kRoom (4096) of the 8192 slots are ever used, so a free
  // one is always met.
  for (std::size_t i = h % kSlots;; i = (i + 1) % kSlots) {
    Profile& p = slots_[i];
    if (p.used && p.name == name) {
      counted(p);
      return;
    }
    if (!p.used) {
      // With the room used up, a user with a new name adds only to others_; names already in the
      // table go on being counted.
      if (used_ == kRoom) {
        ++others_;
        return;
      }
      p.used = true;
      p.name = name;
      // The level kept is that of the first user met with this name.
      p.level = level;
      p.listed = listed_.lists(body + SECURITY_NAME_OFFSET);
      if (!p.listed) ++lacking_;
      ++used_;
      counted(p);
      return;
    }
  }
}

std::vector<Profile> ProfileCounts::sorted() const {
  std::vector<Profile> out;
  for (const Profile& p : slots_) {
    if (p.used) out.push_back(p);
  }
  std::sort(out.begin(), out.end(), [](const Profile& a, const Profile& b) {
    // Names in the table are distinct, so the byte comparison settles each tie and the order does
    // not depend on slot positions.
    if (a.users != b.users) return a.users > b.users;
    return std::memcmp(a.name.bytes, b.name.bytes, SECURITY_NAME_SIZE) < 0;
  });
  return out;
}

std::vector<std::string> verdict_doubts(std::uint64_t left_over, const LayoutAnalysis& analysis,
                                        const std::vector<Finding>& findings,
                                        const ProfileCounts& profiles) {
  std::uint64_t odd_values = 0, odd_fields = 0;
  for (const FieldFigures& f : analysis.figures()) {
    odd_values += f.odd;
    if (f.odd != 0) ++odd_fields;
  }
  std::vector<std::string> doubts;
  if (left_over != 0) doubts.push_back("a remainder of " + plural(left_over, "byte", "bytes"));
  if (odd_values != 0) {
    doubts.push_back(plural(odd_values, "odd value", "odd values") + " in " +
                     plural(odd_fields, "field", "fields"));
  }
  for (std::string& part : LayoutAnalysis::verdict_parts(findings))
    doubts.push_back(std::move(part));
  if (profiles.lacking() != 0) {
    doubts.push_back("WCSEC.DES lacks " +
                     plural(profiles.lacking(), "profile name", "profile names"));
  }
  if (profiles.others() != 0) doubts.push_back("too many profile names");
  return doubts;
}
