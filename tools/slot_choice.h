// Which slot of WC40.DES each field found in the records feeds, told by what
// it holds where that tells: the name, the city, the password, the phones and
// the comments by their characters, the dates, the time and the numbers by
// their kind, in order of position. What the bytes cannot tell (which
// counter is which) is a guess, and says so.
#pragma once

#include <string>
#include <vector>

#include "field_finder.h"

struct SlotChoice {
  int slot = 0;
  int field = -1;      // index into the fields found, or -1 when none feeds it
  bool guess = false;  // what the bytes show leaves it open
  std::string why;     // what tells this field from the others, in words
};

struct SlotChoices {
  std::vector<SlotChoice> mapped;  // every slot the mapping reads, in slot order
  std::vector<SlotChoice> spare;   // fields the mapping takes nothing from, in the slots it skips
  std::vector<int> left;           // fields no slot was left for
};

SlotChoices choose_slots(const std::vector<FoundField>& fields, const Sample& sample);
