#include "driver/conversion_run.h"

#include <chrono>
#include <cstdint>

#include "describe/source_description.h"
#include "dos/console.h"
#include "dosclass/file_object.h"
#include "driver/record_mapping.h"
#include "driver/source_record.h"
#include "text/number_format.h"
#include "userrec/user_record.h"

namespace {

constexpr std::uint16_t kSourceMode = OPEN_READ | OPEN_DENYNONE;
constexpr std::uint16_t kDestinationMode = OPEN_WRITE | OPEN_CREATE | OPEN_DENYALL;
constexpr std::uint16_t kRecordSize = sizeof(UserRecord);

// A sysop watching a large conversion sees the count move, without a flush
// for every progress text.
class Progress {
 public:
  void show(std::uint32_t number) {
    write_text(number);
    auto now = std::chrono::steady_clock::now();
    if (now - last_flush_ >= std::chrono::milliseconds(100)) {
      console::flush();
      last_flush_ = now;
    }
  }

  void finish(std::uint32_t number) {
    write_text(number);
    console::end_line();
  }

 private:
  static void write_text(std::uint32_t number) {
    char text[sizeof "\rConverting User #" + 10 + sizeof "..."];
    std::size_t length = 0;
    for (const char* p = "\rConverting User #"; *p != '\0'; ++p)
      text[length++] = *p;
    length += format_unsigned(text + length, number);
    for (const char* p = "..."; *p != '\0'; ++p)
      text[length++] = *p;
    console::write(text, length);
  }

  std::chrono::steady_clock::time_point last_flush_ = std::chrono::steady_clock::now();
};

bool read_exactly(BufferedFile& file, std::uint16_t count) {
  return file.read(source_record_buffer, count) == static_cast<std::int32_t>(count);
}

bool write_user_record(BufferedFile& file) {
  return file.write(&user_record, kRecordSize) == 0;
}

}  // namespace

std::int16_t convert_users_file(const char* source_path, const char* destination_path,
                                const char* sysop_password) {
  const LayoutNumbers& n = layout_numbers;
  const std::int32_t record_length = std::int32_t{n.RHDR} + n.RSIZE + n.RFTR;

  // Declared first so that it is destroyed last: the destination closes first.
  BufferedFile source(nullptr);
  source.setName(source_path);
  source.closeIfOpen();
  if (source.open(source_path, kSourceMode) != 0) return -1;

  std::int32_t size = source.size();
  if (size < std::int32_t{n.FHDR} + n.FFTR) return -1;
  if (!read_exactly(source, n.FHDR)) return -1;
  std::int32_t remaining = size - n.FHDR - n.FFTR;

  BufferedFile destination(nullptr);
  destination.setName(destination_path);
  destination.closeIfOpen();
  if (destination.open(destination_path, kDestinationMode) != 0) return -1;

  fill_sysop_record(sysop_password);
  if (!write_user_record(destination)) return -1;
  prepare_user_records();

  Progress progress;
  std::uint32_t counter = 0;
  while (remaining >= record_length) {
    if (counter % 16 == 0) progress.show(counter + 1);
    ++counter;
    if (!read_exactly(source, n.RHDR)) return -1;
    remaining -= n.RHDR;
    if (!read_exactly(source, n.RSIZE)) return -1;
    remaining -= n.RSIZE;
    if (map_record() != 0) return -1;
    if (user_record.userName[0] != ' ' && !write_user_record(destination)) return -1;
    if (n.RFTR != 0) {
      if (!read_exactly(source, n.RFTR)) return -1;
      remaining -= n.RFTR;
    }
  }
  progress.finish(counter);

  // The final write-out decides: a destination that lacks its last records is
  // no success.
  return destination.close() == 0 ? 0 : -1;
}
