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
  NOT_FOUND,         // no field for the slot
  PHONE,             // phone numbers, (000)000-0000
  CITY,              // a comma and a state's two capitals at the end
  NAME,              // words in capitals, different in most records
  PASSWORD,          // short, no blanks
  SHORTEST_TEXT,     // no short text without blanks: the shortest left
  COMMENT,           // free text with small letters or blanks
  LAST_CALL,         // a date every user holds, never before the first call
  FIRST_CALL,        // a date every user holds, never after the last call
  EXPIRY,            // a date never before the first call
  DATE_BY_POSITION,  // a date whose order with the others tells nothing
  TIME_TEXT,         // an HH:MM text
  MINUTES,           // a number that fits minutes since midnight
  COUNTER,           // a number, in a counter's place
  LARGE_NUMBER,      // a number more than 16 bits hold, in a packed real's place
  NUMBER,            // a number, in a packed real's place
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
  // The dates: the share of records (in 1/1000) that hold one, and whether
  // its order with the date of the slot it is weighed against held in
  // every record.
  std::uint32_t held_permille = 0;
  bool ordered = false;
  // The expiry: so few records hold it that it may be a date no slot
  // carries, and the slot none.
  bool maybe_none = false;
  // Other fields that could feed the slot, when it is a guess.
  std::vector<int> others;
};

// Neighbouring fields the mapping takes nothing from, as one stretch of
// bytes: described with TYPE 0 in a slot the mapping skips, so that they
// count as known and are read by nothing.
struct SpareRun {
  int slot = 0;  // or -1 where no slot is left
  std::uint32_t pos = 0;
  std::uint32_t end = 0;
  std::vector<int> fields;  // in order of position
};

struct SlotChoices {
  std::vector<SlotChoice> mapped;  // every slot the mapping reads, in slot order
  std::vector<SpareRun> spare;     // in the slots the mapping skips, in order of position
  std::vector<SpareRun> left;      // those no slot was left for, in order of position
};

SlotChoices choose_slots(const std::vector<FoundField>& fields, const Sample& sample);
