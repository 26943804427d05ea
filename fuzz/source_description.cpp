// The source description reader and the layout check over any file; a
// layout the check lets through is then mapped over a record, where every
// field read must stay in the buffer the program owns.
#include <cstring>

#include <vector>

#include "describe/security.h"
#include "describe/source_description.h"
#include "fuzz_support.h"
#include "records/layout_check.h"
#include "records/record_buffer.h"
#include "records/record_mapper.h"
#include "userrec/user_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Environment& env = fuzz::environment();
  env.write("WC40.DES", data, size);
  Layout layout;
  layout.numbers.RSIZE = 1;
  const std::int16_t loaded = read_source_description(env.file("WC40.DES").c_str(), layout);
  fuzz::check(loaded == 0 || loaded == -1, "load result");
  if (loaded == -1) {
    fuzz::check(layout.numbers.RSIZE == 0, "layout numbers after -1");
    for (const SourceField& f : layout.fields)
      fuzz::check(f.POS == 0 && f.SIZE == 0 && f.TYPE == 0 && f.FLAG == 0, "tables after -1");
  }
  char reason[80];
  std::memset(reason, 'x', sizeof reason);
  if (!check_layout(layout, reason, sizeof reason)) {
    fuzz::check(std::memchr(reason, 0, sizeof reason) != nullptr, "reason unterminated");
    return 0;
  }
  const LayoutNumbers& n = layout.numbers;
  fuzz::check(n.FHDR <= SOURCE_RECORD_BUFFER_SIZE && n.RHDR <= SOURCE_RECORD_BUFFER_SIZE &&
                  n.RSIZE <= SOURCE_RECORD_BUFFER_SIZE && n.RFTR <= SOURCE_RECORD_BUFFER_SIZE,
              "a part larger than the buffer");
  fuzz::check(n.RHDR + n.RSIZE + n.RFTR > 0, "records of no bytes");
  fuzz::check(n.RSIZE >= SECURITY_NAME_END, "no room for the security name");
  // The body as the run would leave it: the file's own bytes over the rest,
  // the guard behind it zero.
  std::vector<std::uint8_t> buffer(SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE, 0);
  for (std::size_t at = 0; size != 0 && at < SOURCE_RECORD_BUFFER_SIZE; at += size) {
    const std::size_t n =
        SOURCE_RECORD_BUFFER_SIZE - at < size ? SOURCE_RECORD_BUFFER_SIZE - at : size;
    std::memcpy(buffer.data() + at, data, n);
  }
  SecurityTable security{};
  security.next = 1;
  UserRecord record{};
  // Every kind the mapping meets is one it converts, so no record fails.
  fuzz::check(RecordMapper(layout, security).map(buffer.data(), record) != Mapped::FAILED,
              "a record of a layout the check let through failed");
  return 0;
}
