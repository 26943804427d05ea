// Which slot of WC40.DES each field found in the records feeds, told by what
// it holds where that tells: the name, the city, the password, the phones and
// the comments by their characters, the dates, the time and the numbers by
// their kind, in order of position. What the bytes cannot tell (which
// counter is which) is a guess, and says so.
#pragma once

#include <cstdint>
#include <vector>

#include "fields/field_finder.h"

// What tells a field for its slot.
enum class ChoiceReason : std::uint8_t {
  NOT_FOUND,          // no field for the slot
  PHONE,              // phone numbers, (000)000-0000
  CITY,               // a comma and a state's two capitals at the end
  NAME,               // words in capitals, different in most records
  PASSWORD,           // short, no blanks
  SHORTEST_TEXT,      // no short text without blanks: the shortest left
  COMMENT,            // free text with small letters or blanks
  DATES_BY_POSITION,  // three dates or more, in order of position
  LAST_AND_FIRST,     // two dates, the second never after the first
  FIRST_AND_EXPIRY,   // two dates, the first always before the second
  NO_ORDER,           // two dates in no fixed order
  ONLY_DATE,          // the only date
  TIME_TEXT,          // an HH:MM text
  MINUTES,            // a number that fits minutes since midnight
  COUNTER,            // a number, in a counter's place
  LARGE_NUMBER,       // a number more than 16 bits hold, in a packed real's place
  NUMBER,             // a number, in a packed real's place
  SPARE,              // a field the conversion does not carry over
};

struct SlotChoice {
  int slot = 0;
  int field = -1;      // index into the fields found, or -1 when none feeds it
  bool guess = false;  // what the bytes show leaves it open
  ChoiceReason reason = ChoiceReason::NOT_FOUND;
  // Of the fields that take one kind of slot (phones, comments, dates),
  // which this is, counting from 0, and how many there are.
  int which = 0;
  int of = 1;
  // The numbers: whether every number slot got one.
  bool every_number = false;
};

struct SlotChoices {
  std::vector<SlotChoice> mapped;  // every slot the mapping reads, in slot order
  std::vector<SlotChoice> spare;   // fields the mapping takes nothing from, in the slots it skips
  std::vector<int> left;           // fields no slot was left for
};

SlotChoices choose_slots(const std::vector<FoundField>& fields, const Sample& sample);
