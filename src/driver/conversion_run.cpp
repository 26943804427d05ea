#include "driver/conversion_run.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "dos/dos.h"
#include "dosclass/file_object.h"
#include "dosclass/primitives.h"
#include "dosclass/publish.h"
#include "driver/source_record.h"
#include "records/record_mapper.h"
#include "records/source_walk.h"
#include "text/number_format.h"
#include "userrec/user_record.h"

namespace {

constexpr std::uint16_t SOURCE_MODE = OPEN_READ | OPEN_DENYNONE;
constexpr std::uint16_t DESTINATION_MODE = OPEN_WRITE | OPEN_DENYALL;
constexpr std::uint16_t RECORD_SIZE = sizeof(UserRecord);

// A sysop watching a large conversion sees the count move, without a flush
// for every progress text. Once a text is out, an interrupt ends its line
// before it says anything.
class Progress {
 public:
  Progress() = default;
  // On a failure the caller ends the line.
  ~Progress() { dos::set_console_line_open(false); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void show(std::uint32_t number) {
    write_text(number);
    auto now = std::chrono::steady_clock::now();
    if (now - last_flush_ >= std::chrono::milliseconds(100)) {
      console::flush();
      dos::set_console_line_open(true);
      last_flush_ = now;
    }
  }

  void finish(std::uint32_t number) {
    write_text(number);
    console::end_line();
    dos::set_console_line_open(false);
  }

 private:
  static void write_text(std::uint32_t number) {
    static constexpr char BEFORE[] = "\rConverting User #";
    char text[sizeof BEFORE - 1 + 10 + 3];
    std::memcpy(text, BEFORE, sizeof BEFORE - 1);
    std::size_t length = sizeof BEFORE - 1;
    length += format_unsigned(text + length, number);
    std::memcpy(text + length, "...", 3);
    console::write(text, length + 3);
  }

  // The first text goes out at once.
  std::chrono::steady_clock::time_point last_flush_ =
      std::chrono::steady_clock::now() - std::chrono::seconds(1);
};

bool write_user_record(BufferedFile& file) {
  return file.write(&user_record, RECORD_SIZE) == 0;
}

// One line on standard error: what was being done to which file, and why.
std::int16_t failed(const char* doing, const char* path, const std::string& why) {
  console::diagnostic(std::string(doing) + " " + path + ": " + why);
  return -1;
}

std::int16_t failed(const char* doing, const char* path) {
  return failed(doing, path, path_error_reason(path));
}

// A read that delivered fewer bytes than asked met the end of the data
// before the size measured at the start: the file was cut meanwhile.
std::int16_t read_failed(const char* path) {
  if (last_error.code == 0 || last_error.code == CODE_SHORT_READ) {
    return failed("reading", path, "the file ended early; it was shortened during the run");
  }
  return failed("reading", path);
}

// What an interrupt says until the destination is named: nothing has been
// written at its name.
class InterruptNote {
 public:
  explicit InterruptNote(const char* destination) {
    const std::string note =
        std::string("tarnvale: interrupted; nothing written to ") + destination + "\n";
    dos::set_interrupt_note(note.c_str());
  }
  ~InterruptNote() { dos::set_interrupt_note(nullptr); }
  InterruptNote(const InterruptNote&) = delete;
  InterruptNote& operator=(const InterruptNote&) = delete;
};

// What tells the state of the source at the start from its state at the end.
bool stamp_of(BufferedFile& file, dos::FileStamp& stamp) {
  if (!dos::services().stamp(file.stream().handle, stamp).carry) return true;
  record_last_error();
  return false;
}

// What the host could not make sure of for an open file; nothing where it
// cannot tell.
dos::Shortfalls shortfalls_of(BufferedFile& file) {
  dos::Shortfalls found;
  if (dos::services().shortfalls(file.stream().handle, found).carry) return {};
  return found;
}

// Said once the run has succeeded: what it could not make sure of.
void say_shortfalls(const char* source_path, const dos::Shortfalls& read, const char* path,
                    const dos::Shortfalls& written) {
  dos::Services& dos = dos::services();
  if (read.writers_unseen) {
    console::diagnostic(std::string(source_path) +
                        ": another program has it open for writing; changes it makes during the "
                        "run may not be seen");
  }
  if (written.data_not_committed != 0) {
    console::diagnostic(std::string(path) + ": the file system could not commit it to the disk: " +
                        dos.host_error_text(written.data_not_committed));
  } else if (written.entry_not_committed != 0) {
    console::diagnostic(std::string(path) +
                        ": the file system could not commit its directory to the disk: " +
                        dos.host_error_text(written.entry_not_committed));
  }
}

// Written out, committed, the source found as it was at the start, named,
// the directory committed, closed: a failure of any step is the run's.
std::int16_t publish(BufferedFile& destination, const char* path, BufferedFile& source,
                     const ShownNames& names, const dos::FileStamp& source_at_start) {
  const PublishOutcome out = publish_file(destination, path, [&] {
    dos::FileStamp source_at_end;
    if (!stamp_of(source, source_at_end)) {
      failed("reading", names.source);
      return false;
    }
    if (source_at_end != source_at_start) {
      failed("reading", names.source,
             "it changed during the run; run again while no other program has it open");
      return false;
    }
    // Named, the destination is the outcome: an interrupt from here on lets
    // the run finish and say so.
    dos::hold_interrupts();
    return true;
  });
  switch (out.failed) {
    case PublishStep::NONE:
      say_shortfalls(names.source, shortfalls_of(source), names.destination, out.shortfalls);
      return 0;
    case PublishStep::CHECKS:
      return -1;
    case PublishStep::WRITING:
      return failed("writing", names.destination, out.reason);
    case PublishStep::COMMITTING:
      return failed(last_error.code == CODE_SHORT_WRITE ? "writing" : "committing",
                    names.destination, out.reason);
    case PublishStep::NAMING:
      return failed("naming", names.destination, out.reason);
    case PublishStep::COMMITTING_DIRECTORY:
    case PublishStep::CLOSING:
      failed(out.failed == PublishStep::CLOSING ? "closing" : "committing the directory of",
             names.destination, out.reason);
      if (!out.removal_failure.empty()) {
        failed("removing again", names.destination, out.removal_failure);
      }
      return -1;
  }
  return -1;
}

// The run itself; its files are closed when it returns.
std::int16_t convert(const char* source_path, const char* destination_path,
                     const char* sysop_password, ConversionCounts* counts,
                     const ShownNames& names) {
  const LayoutNumbers& n = layout_numbers;

  // Declared first so that it is destroyed last: the destination closes first.
  BufferedFile source(source_path);
  if (source.open(source_path, SOURCE_MODE) != 0) return failed("opening", names.source);
  dos::FileStamp source_at_start;
  if (!stamp_of(source, source_at_start)) return failed("reading", names.source);

  std::int32_t size = source.size();
  if (size < 0)
    return failed("reading", names.source, "its size cannot be read, or is 2 GiB or more");
  const SourceExtent extent = source_extent(size, n);
  if (!extent.holds_ends) {
    return failed("reading", names.source,
                  "it is shorter than its file header and footer (" +
                      counted(static_cast<std::uint64_t>(size), "byte", "bytes") + ")");
  }
  SourceWalk walk(source, n, source_record_buffer);
  if (!walk.read_file_header()) return read_failed(names.source);

  // Until it is named, the destination is a file of the run's own that an
  // interrupt or a failure takes away with it.
  BufferedFile destination(nullptr);
  if (destination.createTemporary(destination_path, DESTINATION_MODE) != 0) {
    return failed("creating a file for", names.destination);
  }

  fill_sysop_record(sysop_password);
  if (!write_user_record(destination)) return failed("writing", names.destination);
  prepare_user_records();

  RecordMapper mapper(source_layout, security_table);
  Progress progress;
  std::uint32_t counter = 0;
  std::uint32_t written = 0;
  while (counter < extent.records) {
    if (counter % 16 == 0) progress.show(counter + 1);
    ++counter;
    if (!walk.read_body()) return read_failed(names.source);
    const Mapped mapped = mapper.map_user(walk.body(), user_record);
    if (mapped == Mapped::FAILED) {
      return failed(
          "converting", names.source,
          "record " + std::to_string(counter) + " has a field the conversion does not handle");
    }
    if (mapped == Mapped::USER) {
      if (!write_user_record(destination)) return failed("writing", names.destination);
      ++written;
    }
    if (!walk.read_footer()) return read_failed(names.source);
  }
  progress.finish(counter);

  if (publish(destination, destination_path, source, names, source_at_start) != 0) return -1;
  if (counts != nullptr) {
    counts->usersWritten = written;
    counts->recordsSkipped = counter - written;
  }
  return 0;
}

}  // namespace

std::int16_t convert_users_file(const char* source_path, const char* destination_path,
                                const char* sysop_password, ConversionCounts* counts,
                                const ShownNames* shown) {
  const ShownNames names = shown != nullptr ? *shown : ShownNames{source_path, destination_path};
  const InterruptNote note(names.destination);
  const std::int16_t result = convert(source_path, destination_path, sysop_password, counts, names);
  for (const std::string& line : dos::take_cleanup_failures())
    console::diagnostic(line);
  return result;
}
