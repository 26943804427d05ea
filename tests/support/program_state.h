// Puts the program's globals back to their start, so that one process can
// run the entry logic many times (the sweep, the fuzz harnesses).
#pragma once

#include <cstdint>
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

// Keeps the globals of the description files, the source record buffer and
// the destination user record as they were, and puts them back when it goes:
// a test fixture's member, so that a test that changes them leaves no trace.
class SavedProgramState {
 public:
  SavedProgramState() : layout_(layout_numbers), security_(security_table), record_(user_record) {
    std::memcpy(fields_, source_fields, sizeof fields_);
    std::memcpy(buffer_, source_record_buffer, sizeof buffer_);
  }
  ~SavedProgramState() {
    layout_numbers = layout_;
    std::memcpy(source_fields, fields_, sizeof fields_);
    security_table = security_;
    user_record = record_;
    std::memcpy(source_record_buffer, buffer_, sizeof buffer_);
  }
  SavedProgramState(const SavedProgramState&) = delete;
  SavedProgramState& operator=(const SavedProgramState&) = delete;

 private:
  LayoutNumbers layout_;
  SourceField fields_[SOURCE_FIELD_COUNT];
  SecurityTable security_;
  UserRecord record_;
  std::uint8_t buffer_[sizeof source_record_buffer];
};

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
