// Microbenchmarks of the steps one source record goes through, on a record
// that tarnvale-make-users lays out by the bundled example description.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/field.h"
#include "convert/text_forms.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "dosclass/file_object.h"
#include "records/record_buffer.h"
#include "records/record_mapper.h"
#include "userrec/user_record.h"

namespace {

const std::string EXAMPLES = TARNVALE_SOURCE_DIR "/examples/";

constexpr int VARIED_RECORDS = 4096;

// The bodies of the synthetic records, one after another.
std::vector<std::uint8_t> record_bodies;
Layout layout;
SecurityTable security;
// Where a record body is read to, with the guard behind it.
std::uint8_t buffer[SOURCE_RECORD_BUFFER_SIZE + SOURCE_RECORD_GUARD_SIZE];
UserRecord mapped;

// Loads the example descriptions, makes synthetic records and puts the body
// of the first into the buffer, once.
bool prepare() {
  static const bool ready = [] {
    if (read_source_description((EXAMPLES + "WC40.DES").c_str(), layout) != 0) return false;
    if (read_security_definitions((EXAMPLES + "WCSEC.DES").c_str(), security) != 0) return false;
    const std::string path = "tarnvale-bench-users.dat";
    const std::string command = std::string(TARNVALE_MAKE_USERS) + " --force " + EXAMPLES +
                                "WC40.DES " + path + " " + std::to_string(VARIED_RECORDS) +
                                " 1 >/dev/null";
    if (std::system(command.c_str()) != 0) return false;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    const LayoutNumbers& n = layout.numbers;
    const std::size_t record = std::size_t{n.RHDR} + n.RSIZE + n.RFTR;
    if (bytes.size() < n.FHDR + VARIED_RECORDS * record) return false;
    for (int i = 0; i < VARIED_RECORDS; ++i) {
      const auto* body = bytes.data() + n.FHDR + i * record + n.RHDR;
      record_bodies.insert(record_bodies.end(), body, body + n.RSIZE);
    }
    std::memcpy(buffer, record_bodies.data(), n.RSIZE);
    prepare_user_records(mapped);
    return true;
  }();
  return ready;
}

// One field of the example record into one destination type: the pairs that
// the example description and the mapping make.
void BM_ConvertField(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("example record not available");
    return;
  }
  const SourceField& field = layout.fields[state.range(0)];
  const auto type = static_cast<std::uint16_t>(state.range(1));
  const auto width = static_cast<std::int16_t>(state.range(2));
  const std::uint8_t* src = buffer + field.POS;
  unsigned char dest[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(convert_field(
        dest, width, type, src, static_cast<std::int16_t>(field.SIZE), field.TYPE, field.FLAG));
    benchmark::ClobberMemory();
  }
  state.SetLabel("kind " + std::to_string(field.TYPE) + (field.FLAG & 1 ? " scaled" : "") +
                 " -> type " + std::to_string(type));
}
BENCHMARK(BM_ConvertField)
    ->ArgNames({"slot", "type", "width"})
    ->Args({0, 9, 25})    // length-prefixed name
    ->Args({3, 9, 13})    // blank-padded phone
    ->Args({5, 24, 6})    // MM-DD-YY text
    ->Args({6, 27, 5})    // HH:MM text
    ->Args({17, 24, 6})   // packed DOS date
    ->Args({27, 24, 6})   // packed DOS date, high byte first
    ->Args({19, 4, 2})    // word
    ->Args({20, 2, 1})    // byte
    ->Args({26, 4, 2})    // signed word
    ->Args({23, 14, 8})   // packed real, scaled
    ->Args({30, 14, 8});  // signed long

void BM_MapRecord(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("example record not available");
    return;
  }
  // Made once, as the run makes it.
  RecordMapper mapper(layout, security);
  for (auto _ : state) {
    benchmark::DoNotOptimize(mapper.map(buffer, mapped));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapRecord);

// The same over thousands of different records, as a conversion meets them:
// names of every length, other dates, other profiles. Each record body is
// copied into the buffer first, as the run reads it there.
void BM_MapRecordVaried(benchmark::State& state) {
  if (!prepare()) {
    state.SkipWithError("example record not available");
    return;
  }
  const std::size_t size = layout.numbers.RSIZE;
  std::size_t next = 0;
  RecordMapper mapper(layout, security);
  for (auto _ : state) {
    std::memcpy(buffer, record_bodies.data() + next * size, size);
    next = (next + 1) % VARIED_RECORDS;
    benchmark::DoNotOptimize(mapper.map(buffer, mapped));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapRecordVaried);

// One line of the example description per iteration, from the start again at
// its end; the file's two DOS reads are part of the cost.
void BM_ReadLine(benchmark::State& state) {
  BufferedFile file(nullptr);
  const std::string name = EXAMPLES + "WC40.DES";
  if (file.open(name.c_str(), OPEN_READ | OPEN_DENYNONE) != 0) {
    state.SkipWithError("cannot open the example description");
    return;
  }
  char line[257];
  std::int64_t bytes = 0;
  for (auto _ : state) {
    if (file.readLine(line, sizeof line) == -1) {
      file.rewind();
      file.readLine(line, sizeof line);
    }
    bytes += static_cast<std::int64_t>(std::strlen(line)) + 2;
    benchmark::DoNotOptimize(line);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadLine);

// A 26-byte name field into a 25-byte destination field: length-prefixed and
// blank-padded as the source texts come, NUL-terminated as the sysop
// record's literals.
void BM_CopyTextField(benchmark::State& state) {
  const auto srcForm = static_cast<std::uint16_t>(state.range(0));
  const auto width = static_cast<std::int16_t>(state.range(1));
  unsigned char source[40] = {};
  const char name[] = "VICTOR ROSSI";
  if (srcForm == FIELD_LENGTH_PREFIXED) {
    source[0] = sizeof name - 1;
    std::memcpy(source + 1, name, sizeof name - 1);
  } else {
    std::memset(source, ' ', 26);
    std::memcpy(source, name, sizeof name - 1);
  }
  const auto size = static_cast<std::int16_t>(srcForm == FIELD_NUL_TERMINATED ? sizeof name : 26);
  const void* src = srcForm == FIELD_NUL_TERMINATED ? static_cast<const void*>(name) : source;
  unsigned char dest[257];
  for (auto _ : state) {
    copy_text_field(dest, width, FIELD_BLANK_PADDED, src, size, srcForm);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyTextField)
    ->ArgNames({"srcForm", "width"})
    ->Args({FIELD_LENGTH_PREFIXED, 25})
    ->Args({FIELD_BLANK_PADDED, 25})
    ->Args({FIELD_NUL_TERMINATED, 25});

}  // namespace

BENCHMARK_MAIN();
