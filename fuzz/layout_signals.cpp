// The layout analysis of tarnvale-check over any description the layout check
// lets through and any record bodies: every record is mapped by the
// converter's own mapping and added, then every sign, the map and the bytes
// each field reads are made. Nothing may read outside the source record
// buffer and its guard, and every field's bytes lie inside the body.
#include <cstring>

#include <vector>

#include "analysis/findings.h"
#include "analysis/information.h"
#include "analysis/layout_analysis.h"
#include "analysis/verdict.h"
#include "fuzz_support.h"
#include "records/layout_check.h"
#include "records/record_buffer.h"
#include "records/record_mapper.h"
#include "report/field_map.h"
#include "report/finding_words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::environment();
  fuzz::Input in(data, size);
  Layout layout;
  // Bodies of at most 1024 bytes keep the inputs small.
  layout.numbers.RSIZE = static_cast<std::uint16_t>(SECURITY_NAME_END + in.word() % 870);
  for (SourceField& f : layout.fields) {
    f.POS = in.word();
    f.SIZE = in.word();
    f.TYPE = static_cast<std::uint16_t>(in.byte() % 34);
    f.FLAG = in.byte();
  }
  char reason[80];
  if (!check_layout(layout, reason, sizeof reason)) return 0;

  LayoutAnalysis analysis(layout);
  UserRecord record;
  fill_sysop_record(record, "");
  prepare_user_records(record);
  SecurityTable security{};
  security.next = 1;
  RecordMapper mapper(layout, security);
  const std::size_t body = layout.numbers.RSIZE;
  std::vector<std::uint8_t> buffer(SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE, 0);
  // At least one record, the input's bytes then zeros, a body at a time.
  do {
    const std::size_t n = in.rest_size() < body ? in.rest_size() : body;
    std::memset(buffer.data(), 0, body);
    std::memcpy(buffer.data(), in.rest(), n);
    in.take(n);
    const Mapped mapped = mapper.map(buffer.data(), record);
    if (mapped == Mapped::FAILED) fuzz::broken("a field the layout check let through failed");
    analysis.add(buffer.data(), record, mapped);
    for (const MappingStep& step : MAPPING_STEPS) {
      if (step.slot == SECURITY_LOOKUP) continue;
      const SourceField& f = layout.fields[step.slot];
      const std::uint32_t n = bytes_read(f, buffer.data());
      if (n != 0 && f.POS + n > SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE) {
        fuzz::broken("bytes read past the guard");
      }
    }
  } while (in.rest_size() != 0 && analysis.records() < 64);

  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
    const ByteRange b = analysis.field_bytes(slot);
    fuzz::check(b.begin <= b.end && b.end <= body, "field bytes outside the body");
  }
  const std::vector<Finding> findings = findings_of(analysis);
  for (const Finding& f : findings) {
    const FindingWords w = words_of(f);
    fuzz::check(!w.what.empty() && !w.look.empty(), "a sign without words");
  }
  ProfileCounts profiles(security);
  verdict_words(doubts_of(0, analysis, findings, profiles));
  information_words(information_of(analysis, findings));
  field_map(analysis, true);
  return 0;
}
