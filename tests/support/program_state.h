// Puts the program's globals back to their start, so that one process can
// run the entry logic many times (the sweep, the fuzz harnesses).
#pragma once

#include <cstring>

#include "describe/security.h"
#include "describe/source_description.h"
#include "dosclass/file_buffer.h"
#include "dosclass/primitives.h"
#include "driver/source_record.h"
#include "userrec/user_record.h"

inline void reset_program_state() {
  layout_numbers = LayoutNumbers{};
  for (SourceField& f : source_fields)
    f = SourceField{};
  std::memset(security_table.entries, 0, sizeof security_table.entries);
  security_table.next = 1;
  std::memset(&user_record, 0, sizeof user_record);
  std::memset(source_record_buffer, 0, sizeof source_record_buffer);
  last_error = LastErrorRecord{};
}

// True when every handle the file layer opened has been closed again.
inline bool no_handle_left_open() {
  for (int h = 0; h < HANDLE_SLOTS; ++h) {
    if (handle_names[h][0] != 0) return false;
  }
  for (std::uint8_t* b : bufferRegistry) {
    if (b != nullptr) return false;
  }
  return true;
}
