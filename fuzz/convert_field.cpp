// convert_field with every kind, type, width, size and flag over any bytes.
// The source holds what the layout check lets a field read, then the guard
// of the source record buffer; the destination holds what its type writes.
// A date text sized for a whole date gives the same whatever follows it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "convert/field.h"
#include "fuzz_support.h"
#include "records/record_buffer.h"

namespace {

constexpr std::size_t GUARD = SOURCE_RECORD_GUARD_SIZE;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::environment();
  fuzz::Input in(data, size);
  const std::uint16_t type = in.word();
  const auto width = static_cast<std::int16_t>(in.word());
  const auto field_size = static_cast<std::int16_t>(in.word());
  const std::uint16_t kind = in.word();
  const std::uint8_t flag = in.byte();

  // The field's bytes from the input (zero where it runs out); any bytes
  // the input has beyond them stand for the rest of the record body.
  // The bytes the layout check lets the field read; a negative size reads none.
  const std::uint32_t width_read =
      source_bytes(kind, field_size < 0 ? 0 : static_cast<std::uint16_t>(field_size));
  const std::size_t wanted = width_read == READS_NOTHING ? 0 : width_read;
  const std::size_t body = wanted > in.rest_size() ? wanted : in.rest_size();
  std::vector<std::uint8_t> source(body + GUARD, 0);
  std::memcpy(source.data(), in.rest(), in.rest_size());

  const std::size_t out = destination_bytes(type, width);
  std::vector<std::uint8_t> dest(out == 0 ? 1 : out, 0xA5);
  const std::vector<std::uint8_t> before = dest;
  const std::int16_t r = convert_field(out == 0 ? dest.data() + 1 : dest.data(), width, type,
                                       source.data(), field_size, kind, flag);
  fuzz::check(r == 0 || r == -1, "result");
  if (r == -1 || kind == 0) fuzz::check(dest == before, "destination touched");

  // A date text sized for a whole date reads nothing past its SIZE: digits
  // behind it change nothing.
  const auto sized = static_cast<std::uint16_t>(field_size);
  if (kind == FIELD_DATE_TEXT && is_sized_date_text(sized) && r == 0 && sized < source.size()) {
    std::vector<std::uint8_t> followed = source;
    std::fill(followed.begin() + sized, followed.end(), std::uint8_t{'7'});
    std::vector<std::uint8_t> again(dest.size(), 0xA5);
    convert_field(out == 0 ? again.data() + 1 : again.data(), width, type, followed.data(),
                  field_size, kind, flag);
    fuzz::check(again == dest, "a sized date text read past its SIZE");
  }
  return 0;
}
