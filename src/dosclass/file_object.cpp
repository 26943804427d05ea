/*
 * Text and block operations are built here once on the virtual primitives of a file class, and two
 * classes supply those primitives: one passes them to a buffered stream, the other to the handle
 * functions. The shared line reader takes a block, cuts it at the terminator and seeks back over
 * the surplus, so the position ends just after the text delivered. Formatted and listed writes go
 * through writeString, which a class may replace. In both classes a handle above zero means open,
 * and naming a file closes it first. Opening takes its own path argument and does not touch the
 * stored name.
 */
#include "dosclass/file_object.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "dosclass/memory.h"
#include "dosclass/primitives.h"

namespace {

constexpr std::size_t NAME_LENGTH = FileObject::NAME_SIZE - 1;
// Room for 1024 characters and the closing NUL, both for a line scanned and for a text formatted.
constexpr std::uint16_t LINE_ROOM = 1025;
constexpr std::uint16_t SKIP_BLOCK = 128;

// Folds a lock result to the 0 or -1 of the file interface, so any nonzero value counts as
// failure.
std::int16_t zero_or_fail(std::int32_t result) {
  return result == 0 ? 0 : -1;
}

}  // namespace

// ---- FileObject -------------------------------------------------------------

std::int16_t FileObject::readLine(char* dest, std::uint16_t room) {
  return readTerminated(dest, room, "\r\n");
}

std::int16_t FileObject::readLineLf(char* dest, std::uint16_t room) {
  return readTerminated(dest, room, "\n");
}

std::int16_t FileObject::readString(char* dest, std::uint16_t room) {
  return readTerminated(dest, room, "");
}

// A null text succeeds without a write. An empty one still passes through the loop once, so
// writeRetry is called with a count of 0.
std::int16_t FileObject::writeString(const char* text) {
  if (text == nullptr) return 0;
  std::size_t length = std::strlen(text);
  // A count is 16 bits: a longer text goes in pieces.
  do {
    // A text of 70000 characters goes as 65535 and then 4465; the cast alone would cut the length
    // to 4464.
    auto piece = static_cast<std::uint16_t>(length > 0xFFFF ? 0xFFFF : length);
    if (std::int16_t result = writeRetry(text, piece); result != 0) return result;
    text += piece;
    length -= piece;
  } while (length > 0);
  return 0;
}

// Gives 0 with the text in dest, 1 when the text did not fit, or -1. Whatever is copied, its NUL
// included, fits in room bytes, and the terminator is consumed but not delivered.
std::int16_t FileObject::readTerminated(char* dest, std::uint16_t room, const char* terminator) {
  if (room == 0) return -1;
  const std::size_t termLength = std::strlen(terminator);
  // The area holds the longest text that fits, its terminator and a closing NUL. With room 10 and
  // CR LF it is 12 bytes, of which 11 are read: 9 of text and 2 of terminator. For the empty
  // terminator the extra 1 makes space for the NUL byte looked for.
  const std::size_t areaSize = room + termLength + (termLength == 0 ? 1 : 0);
  auto* area = static_cast<char*>(allocate_block(areaSize));
  if (area == nullptr) return -1;
  // Rooms near the 16-bit limit would ask for more than a count can hold: room 65535 with CR LF
  // wants 65536, which the cast would turn into 0.
  const std::size_t wanted = areaSize - 1 > 0xFFFF ? 0xFFFF : areaSize - 1;
  const std::int32_t n = readRetry(area, static_cast<std::uint16_t>(wanted));
  // Both forms of the end of the data are caught here: 0 from a direct read and -1 from the
  // buffered one. dest is left untouched.
  if (n <= 0) {
    release_block(area);
    return -1;
  }
  // strstr and strlen below need a closing NUL. n is at most areaSize - 1, so this stays inside
  // the area.
  area[n] = 0;
  const auto got = static_cast<std::size_t>(n);
  // strstr with an empty terminator would match at once at the start, so a NUL is looked for with
  // memchr, and only among the bytes read; the NUL added above must not count as found.
  const char* found = termLength != 0 ? std::strstr(area, terminator)
                                      : static_cast<const char*>(std::memchr(area, 0, got));
  std::int16_t result = 0;
  std::size_t length;
  std::size_t skip = 0;
  if (found != nullptr) {
    length = static_cast<std::size_t>(found - area);
    skip = termLength != 0 ? termLength : 1;
  } else {
    // No terminator came in the block. A last line that fits is still complete and gives 0; one
    // longer than room - 1 is cut and gives 1, and the next read goes on from the cut.
    length = std::strlen(area);
    if (length > room - 1u) {
      length = room - 1u;
      result = 1;
    }
  }
  area[length] = 0;
  // Back over everything read beyond the text and its terminator.
  const auto back = static_cast<std::int32_t>(length + skip) - n;
  // With room 10 and 11 bytes read that begin "ab" CR LF, length is 2 and skip 2, so back is -7
  // and the next read starts just after the LF. A failed seek gives -1, though dest still receives
  // the text.
  if (seek(back, SEEK_FROM_CURRENT) < 0) result = -1;
  std::memcpy(dest, area, length + 1);
  release_block(area);
  return result;
}

// The position is noted first and restored last, so asking for the size does not disturb reading
// or writing.
std::int32_t FileObject::lengthBySeeking() {
  const std::int32_t here = seek(0, SEEK_FROM_CURRENT);
  const std::int32_t length = seek(0, SEEK_FROM_END);
  seek(here, SEEK_FROM_START);
  return length;
}

std::int16_t FileObject::closeIfOpen() {
  return isOpen() ? close() : 0;
}

// The file is closed even when the name given is the same or null, so this must come before
// opening, not after.
void FileObject::setName(const char* fileName) {
  closeIfOpen();
  if (fileName == nullptr) {
    name[0] = 0;
    return;
  }
  std::strncpy(name, fileName, NAME_LENGTH);
  // strncpy adds no NUL when the name has 256 characters or more.
  name[NAME_LENGTH] = 0;
}

// A caller who writes into the buffer must stay within NAME_SIZE bytes, the closing NUL included.
char* FileObject::nameBuffer() {
  closeIfOpen();
  return name;
}

std::int16_t FileObject::skipPast(std::uint8_t value) {
  std::uint8_t block[SKIP_BLOCK];
  for (;;) {
    const std::int32_t n = readRetry(block, SKIP_BLOCK);
    // The buffered read gives -1 for an empty read at the end of the data;
    // that is the end of the file here as well.
    if (n == 0 || (n < 0 && last_error.code == CODE_SHORT_READ)) return 0;
    if (n < 0) return -1;
    const std::uint8_t* p = find_byte(block, value, static_cast<std::uint16_t>(n));
    if (p == nullptr) continue;
    const auto i = static_cast<std::int32_t>(p - block);
    // n bytes are already consumed, so the move is backwards: a match at index 9 of 128 gives 10 -
    // 128 = -118, leaving the position just after the match.
    return seek(i + 1 - n, SEEK_FROM_CURRENT) >= 0 ? 0 : -1;
  }
}

std::int16_t FileObject::writeStringList(std::initializer_list<const char*> texts) {
  std::int16_t result = 0;
  bool first = true;
  for (const char* text : texts) {
    // Only a later null ends the list. A null in first place is written as an empty text, and the
    // texts after it still follow.
    if (text == nullptr && !first) break;
    first = false;
    result = writeString(text == nullptr ? "" : text);
    if (result != 0) break;
  }
  return result;
}

std::int16_t FileObject::scanLine(const char* format, ...) {
  char line[LINE_ROOM];
  const std::int16_t result = readLine(line, LINE_ROOM);
  // An overlong line gives 1 and is not parsed, yet its first 1024 characters have been consumed.
  if (result != 0) return result;
  va_list args;
  va_start(args, format);
  // The number of fields converted is not passed on, so a result of 0 says only that a line was
  // read.
  std::vsscanf(line, format, args);
  va_end(args);
  return 0;
}

std::int16_t FileObject::writeFormatted(const char* format, ...) {
  char text[LINE_ROOM];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return writeString(text);
}

std::int32_t FileObject::writeRepeated(std::uint8_t value, std::uint16_t count) {
  void* block = allocate_block(count);
  if (block == nullptr) return -1;
  std::memset(block, value, count);
  // This is the plain write, so the result is a byte count that may be less than count, unlike the
  // 0 or -1 of writeRetry.
  const std::int32_t result = write(block, count);
  release_block(block);
  return result;
}

// ---- BufferedFile -----------------------------------------------------------

BufferedFile::BufferedFile(const char* fileName) {
  setName(fileName);
}

BufferedFile::~BufferedFile() {
  // The close has to happen here: by the time the base destructor runs, the overrides of isOpen
  // and close are out of reach.
  closeIfOpen();
}

std::int16_t BufferedFile::readLine(char* dest, std::uint16_t room) {
  return buffer_.readLine(dest, room);
}

std::int16_t BufferedFile::readLineLf(char* dest, std::uint16_t room) {
  return buffer_.readLineLf(dest, room);
}

std::int16_t BufferedFile::writeString(const char* text) {
  return buffer_.writeString(text);
}

// What the buffer still holds is not written first: flush for that.
std::int16_t BufferedFile::commit() {
  return handle_commit(buffer_.handle);
}

std::int16_t BufferedFile::flush() {
  return buffer_.flush();
}

bool BufferedFile::isOpen() const {
  return buffer_.handle > 0;
}

std::int16_t BufferedFile::lock(std::int32_t offset, std::int32_t length) {
  return zero_or_fail(handle_lock(buffer_.handle, offset, length));
}

std::int16_t BufferedFile::lockRetry(std::int32_t offset, std::int32_t length) {
  return zero_or_fail(handle_lock_retry(buffer_.handle, offset, length));
}

std::int16_t BufferedFile::unlock(std::int32_t offset, std::int32_t length) {
  return zero_or_fail(handle_unlock(buffer_.handle, offset, length));
}

// The stream always reads and writes through the retrying primitives, so
// both forms of a pair are the same here.
std::int32_t BufferedFile::readRetry(void* dest, std::uint16_t count) {
  return buffer_.read(dest, count);
}

std::int16_t BufferedFile::rewind() {
  buffer_.rewind();
  return 0;
}

std::int32_t BufferedFile::seek(std::int32_t offset, std::uint8_t origin) {
  return buffer_.seek(offset, origin);
}

std::int16_t BufferedFile::setBufferSize(std::uint16_t capacity) {
  return buffer_.setBufferSize(capacity);
}

std::int32_t BufferedFile::size() {
  return lengthBySeeking();
}

std::int16_t BufferedFile::truncate(std::int32_t offset) {
  return buffer_.truncate(offset);
}

std::int16_t BufferedFile::writeRetry(const void* source, std::uint16_t count) {
  return buffer_.write(source, count);
}

std::int16_t BufferedFile::openAppend(const char* fileName, std::uint16_t mode) {
  // The stream takes the whole 16-bit mode, with the way of opening added as a flag.
  return buffer_.open(fileName, mode | OPEN_APPEND);
}

std::int16_t BufferedFile::openAppendRetry(const char* fileName, std::uint16_t mode) {
  return buffer_.open(fileName, mode | OPEN_APPEND);
}

std::int16_t BufferedFile::close() {
  return buffer_.close();
}

// The attributes are not used for a buffered file; DirectFile passes them on.
std::int16_t BufferedFile::create(const char* fileName, std::uint16_t mode,
                                  std::uint16_t /*attributes*/) {
  return buffer_.open(fileName, mode | OPEN_CREATE);
}

std::int16_t BufferedFile::createRetry(const char* fileName, std::uint16_t mode,
                                       std::uint16_t /*attributes*/) {
  return buffer_.open(fileName, mode | OPEN_CREATE);
}

std::int16_t BufferedFile::open(const char* fileName, std::uint16_t mode) {
  return buffer_.open(fileName, mode);
}

std::int16_t BufferedFile::openRetry(const char* fileName, std::uint16_t mode) {
  return buffer_.open(fileName, mode);
}

std::int16_t BufferedFile::attach(BufferedFile& other) {
  closeIfOpen();
  // The open below gets no path, only the handle put here to duplicate. This file must be closed
  // before that, or its own handle would be overwritten and lost.
  buffer_.handle = other.buffer_.handle;
  return buffer_.open("", OPEN_DUPLICATE);
}

std::int16_t BufferedFile::createTemporary(const char* fileName, std::uint16_t mode) {
  closeIfOpen();
  return buffer_.open(fileName, mode | OPEN_TEMPORARY);
}

std::int16_t BufferedFile::nameNew(const char* fileName) {
  // Flushing comes first, so that a file whose last bytes cannot be written does not get the name.
  if (!isOpen() || buffer_.flush() != 0) return -1;
  if (handle_name_new(buffer_.handle, fileName) != 0) return -1;
  // The stored name changes only once the handle has its new one; after a failure it is as before.
  std::strncpy(name, fileName, NAME_SIZE - 1);
  name[NAME_SIZE - 1] = 0;
  return 0;
}

// ---- DirectFile -------------------------------------------------------------

DirectFile::DirectFile(const char* fileName) {
  setName(fileName);
}

DirectFile::~DirectFile() {
  closeIfOpen();
}

// On DOS before 3.30 handle_commit does nothing and gives 0.
std::int16_t DirectFile::commit() {
  return handle_commit(handle);
}

// Nothing is held back, and there is no buffer to size.
std::int16_t DirectFile::flush() {
  return isOpen() ? 0 : -1;
}

std::int16_t DirectFile::setBufferSize(std::uint16_t /*capacity*/) {
  return isOpen() ? 0 : -1;
}

bool DirectFile::isOpen() const {
  return handle > 0;
}

std::int16_t DirectFile::lock(std::int32_t offset, std::int32_t length) {
  return zero_or_fail(handle_lock(handle, offset, length));
}

// Unlike lock, this records the DOS error after each refusal. It can block for about five seconds
// before giving up: 16 waits of 25 hundredths and one of 100.
std::int16_t DirectFile::lockRetry(std::int32_t offset, std::int32_t length) {
  return zero_or_fail(handle_lock_retry(handle, offset, length));
}

std::int16_t DirectFile::unlock(std::int32_t offset, std::int32_t length) {
  return zero_or_fail(handle_unlock(handle, offset, length));
}

std::int32_t DirectFile::read(void* dest, std::uint16_t count) {
  return handle_read(handle, dest, count);
}

// A short count at the end of the data is a result, not a failure, and is not retried; at the very
// end it is 0.
std::int32_t DirectFile::readRetry(void* dest, std::uint16_t count) {
  return handle_read_retry(handle, dest, count);
}

std::int16_t DirectFile::rewind() {
  return seek(0, SEEK_FROM_START) == 0 ? 0 : -1;
}

std::int32_t DirectFile::seek(std::int32_t offset, std::uint8_t origin) {
  return handle_seek(handle, offset, origin);
}

std::int32_t DirectFile::size() {
  return lengthBySeeking();
}

// An offset of -1 cuts at the current position. Any other offset is sought first, and the cut is
// made by a write of zero bytes there.
std::int16_t DirectFile::truncate(std::int32_t offset) {
  return handle_truncate(handle, offset);
}

std::int32_t DirectFile::write(const void* source, std::uint16_t count) {
  return handle_write(handle, source, count);
}

std::int16_t DirectFile::writeRetry(const void* source, std::uint16_t count) {
  return handle_write_retry(handle, source, count);
}

// Every opening operation ends here. A failure stores -1, so isOpen turns false. The former handle
// is replaced without being closed, so a file in use must be closed before it is opened again.
std::int16_t DirectFile::opened(std::int16_t newHandle) {
  handle = newHandle;
  return handle > 0 ? 0 : -1;
}

std::int16_t DirectFile::openAppend(const char* fileName, std::uint16_t mode) {
  // A missing file is created. In an existing one a closing Ctrl-Z is cut off: four bytes "abc"
  // Ctrl-Z become three, and writing goes on from there. The cast keeps the low byte of mode, so
  // 0x0142 is passed as 0x42.
  return opened(handle_open_append(fileName, static_cast<std::uint8_t>(mode)));
}

std::int16_t DirectFile::openAppendRetry(const char* fileName, std::uint16_t mode) {
  return opened(handle_open_append_retry(fileName, static_cast<std::uint8_t>(mode)));
}

std::int16_t DirectFile::close() {
  if (handle > 0) handle_close(handle);
  // Once the number is forgotten, a second close cannot hit a handle that DOS has since given to
  // another file.
  handle = -1;
  return 0;
}

std::int16_t DirectFile::create(const char* fileName, std::uint16_t mode,
                                std::uint16_t attributes) {
  return opened(handle_create(fileName, static_cast<std::uint8_t>(mode), attributes));
}

std::int16_t DirectFile::createRetry(const char* fileName, std::uint16_t mode,
                                     std::uint16_t attributes) {
  // A retry repeats the whole sequence: create, close, and open again in the wanted mode.
  return opened(handle_create_retry(fileName, static_cast<std::uint8_t>(mode), attributes));
}

std::int16_t DirectFile::open(const char* fileName, std::uint16_t mode) {
  return opened(handle_open(fileName, static_cast<std::uint8_t>(mode)));
}

std::int16_t DirectFile::openRetry(const char* fileName, std::uint16_t mode) {
  return opened(handle_open_retry(fileName, static_cast<std::uint8_t>(mode)));
}

// The two DOS handles share one file position, so a seek or read through one moves the other.
// other must be a different object, because this one is closed before its handle is read.
std::int16_t DirectFile::duplicate(const DirectFile& other) {
  closeIfOpen();
  return opened(handle_duplicate(other.handle));
}
