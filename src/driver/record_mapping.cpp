#include "driver/record_mapping.h"

#include "describe/security.h"
#include "describe/source_description.h"
#include "driver/source_record.h"
#include "userrec/user_record.h"

std::int16_t map_record() {
  RecordMapper mapper(source_layout, security_table);
  return mapper.map(source_record_buffer, user_record) == Mapped::FAILED ? -1 : 0;
}
