#include "dosclass/file_buffer.h"

#include <cstring>

#include "dosclass/find.h"
#include "dosclass/memory.h"
#include "dosclass/primitives.h"

std::uint8_t* bufferRegistry[BUFFER_REGISTRY_SIZE];

namespace {

constexpr std::uint8_t CARRIAGE_RETURN = 0x0D;
constexpr std::uint8_t LINE_FEED = 0x0A;
constexpr std::uint8_t CTRL_Z = 0x1A;
constexpr std::uint8_t BYTE_ORDER_MARK[] = {0xEF, 0xBB, 0xBF};  // UTF-8
constexpr std::uint16_t DOS_MODE_BITS = 0x0073;
constexpr std::uint16_t FULL_BUFFER = 2048;
constexpr std::uint16_t SMALLEST_OPEN_BUFFER = 64;
constexpr std::uint16_t SMALLEST_BUFFER = 16;

bool in_registry(std::int16_t handle) {
  return handle >= 0 && handle < BUFFER_REGISTRY_SIZE;
}

// A block of `capacity` bytes, halving `capacity` while none can be had and
// it is above `smallest`.
std::uint8_t* obtain(std::uint16_t& capacity, std::uint16_t smallest) {
  for (;;) {
    auto* block = static_cast<std::uint8_t*>(allocate_block(capacity));
    if (block != nullptr || capacity <= smallest) return block;
    capacity = static_cast<std::uint16_t>(capacity / 2);
  }
}

}  // namespace

void FileBuffer::clear() {
  *this = FileBuffer{};
}

std::int16_t FileBuffer::open(const char* name, std::uint16_t mode) {
  if (data != nullptr) return -1;
  position = 0;
  const auto dosMode = static_cast<std::uint8_t>(mode & DOS_MODE_BITS);
  const auto access = static_cast<std::uint8_t>(mode & FLAG_ACCESS);
  if ((mode & OPEN_DUPLICATE) != 0) {
    handle = handle_duplicate(handle);
  } else if ((mode & OPEN_APPEND) != 0) {
    handle = handle_open_append_retry(name, dosMode);
    if (handle != -1) position = handle_seek(handle, 0, SEEK_FROM_CURRENT);
  } else if ((mode & OPEN_TEMPORARY) != 0) {
    handle = handle_create_temp(name, dosMode);
  } else if ((mode & OPEN_CREATE) != 0 && (mode & OPEN_NEW) != 0) {
    handle = handle_create_new(name, 0);
  } else if ((mode & OPEN_CREATE) != 0) {
    handle = handle_create_retry(name, dosMode, 0);
  } else {
    // One plain attempt first: a file that is not there needs no waiting.
    handle = handle_open(name, dosMode);
    if (handle == -1 && (mode & OPEN_MUSTEXIST) == 0) {
      if (access != OPEN_READ && find_first_match(name) == 0xFF) {
        handle = handle_create_retry(name, dosMode, 0);
      } else {
        handle = handle_open_retry(name, dosMode);
      }
    }
  }
  if (handle == -1) return -1;

  capacity = FULL_BUFFER;
  data = obtain(capacity, SMALLEST_OPEN_BUFFER);
  if (data == nullptr) {
    last_error.code = CODE_FAILED;
    handle_close(handle);
    clear();
    return -1;
  }
  lastOp = OP_NONE;
  index = 0;
  count = 0;
  flags = access;
  if (in_registry(handle)) bufferRegistry[handle] = data;
  return 0;
}

std::int16_t FileBuffer::close() {
  if (handle <= 0 || !in_registry(handle) || bufferRegistry[handle] == nullptr ||
      bufferRegistry[handle] != data) {
    return -1;
  }
  std::int16_t result = 0;
  if (dirty() && writable()) result = handle_write_retry(handle, data, count);
  if (handle_close(handle) != 0) result = -1;
  release_block(data);
  bufferRegistry[handle] = nullptr;
  clear();
  return result;
}

std::int32_t FileBuffer::fill(bool ctrlZ) {
  std::int32_t n = handle_read_retry(handle, data, capacity);
  if (n == -1) return -1;
  std::uint8_t* z =
      ctrlZ ? const_cast<std::uint8_t*>(find_byte(data, CTRL_Z, static_cast<std::uint16_t>(n)))
            : nullptr;
  if (z != nullptr) {
    // Nothing after an end-of-file mark is ever delivered.
    *z = 0;
    n = static_cast<std::int32_t>(z - data);
    flags |= FLAG_EOF;
  } else if (last_error.code == CODE_SHORT_READ) {
    flags |= FLAG_EOF;
    if (n == 0) return -1;
  }
  count = static_cast<std::uint16_t>(n);
  index = 0;
  return n;
}

std::int32_t FileBuffer::refill() {
  return fill(true);
}

std::int16_t FileBuffer::endLine() {
  if (index == capacity) {
    // A CR that ends a full buffer may be followed by the LF in the next
    // block. Finding the end of the data there still completes the line.
    if (refill() == -1) return atEnd() ? 0 : -1;
    if (count > 0 && data[0] == LINE_FEED) {
      index = 1;
      position += 1;
    }
  } else if (index < count && data[index] == LINE_FEED) {
    ++index;
    ++position;
  }
  return 0;
}

std::int16_t FileBuffer::readLine(char* dest, std::uint16_t room) {
  return readUntil(dest, room, LineEnds::CR);
}

std::int16_t FileBuffer::readLineLf(char* dest, std::uint16_t room) {
  return readUntil(dest, room, LineEnds::LF);
}

std::int16_t FileBuffer::readTextLine(char* dest, std::uint16_t room) {
  return readUntil(dest, room, LineEnds::ANY);
}

// readLine: a CR ends a line and takes the LF after it along (an LF that
// begins a call or a refilled buffer belongs to the line before), and the
// data ends at a Ctrl-Z. readLineLf: an LF ends a line on its own, a CR
// before it staying in the text. readTextLine: as readLine, but an LF alone
// ends a line too. There the LF of a CR LF never begins a call, as the CR's
// own call looks into the next block for it, so none is passed over at the
// start: an LF there is an empty line, and lines count as an editor's do.
std::int16_t FileBuffer::readUntil(char* dest, std::uint16_t room, LineEnds ends) {
  if (!isOpen() || room == 0) return -1;
  const bool ctrlZ = ends != LineEnds::LF;
  auto is_end = [ends](std::uint8_t byte) {
    if (ends == LineEnds::CR) return byte == CARRIAGE_RETURN;
    if (ends == LineEnds::LF) return byte == LINE_FEED;
    return byte == CARRIAGE_RETURN || byte == LINE_FEED;
  };
  // The first byte of `n` from `from` that ends a line, or null.
  auto find_end = [ends](const std::uint8_t* from, std::uint16_t n) {
    if (ends == LineEnds::LF) return find_byte(from, LINE_FEED, n);
    const std::uint8_t* cr = find_byte(from, CARRIAGE_RETURN, n);
    if (ends == LineEnds::CR) return cr;
    const std::uint8_t* lf =
        find_byte(from, LINE_FEED, cr == nullptr ? n : static_cast<std::uint16_t>(cr - from));
    return lf != nullptr ? lf : cr;
  };
  // After the byte that ended the line: the rest of a CR LF, or nothing.
  auto ended = [&](std::uint8_t byte) -> std::int16_t {
    return byte == CARRIAGE_RETURN ? endLine() : 0;
  };
  std::uint16_t limit = room - 1;
  if (lastOp == OP_WRITE) flush();
  lastOp = OP_READ;
  char* out = dest;
  for (;;) {
    if (index >= count && (atEnd() || fill(ctrlZ) == -1)) {
      *out = 0;
      return -1;
    }
    auto available = static_cast<std::uint16_t>(count - index);
    if (ends == LineEnds::CR && available != 0 && data[index] == LINE_FEED) {
      ++index;
      ++position;
      --available;
    }
    // The mark tells how the text is encoded and is no part of its first line.
    if (ends == LineEnds::ANY && position == 0 && available >= sizeof BYTE_ORDER_MARK &&
        std::memcmp(data + index, BYTE_ORDER_MARK, sizeof BYTE_ORDER_MARK) == 0) {
      take(nullptr, sizeof BYTE_ORDER_MARK);
      available = static_cast<std::uint16_t>(available - sizeof BYTE_ORDER_MARK);
    }
    if (const std::uint8_t* at = find_end(data + index, available)) {
      const std::uint8_t byte = *at;
      auto len = static_cast<std::uint16_t>(at - (data + index));
      if (len > limit) {
        take(out, limit);
        out[limit] = 0;
        return 1;
      }
      take(out, len);
      out[len] = 0;
      ++index;
      ++position;
      return ended(byte);
    }
    if (available >= limit) {
      take(out, limit);
      out[limit] = 0;
      // The room is full with the buffer used up: a line end that begins
      // the next block still makes the line complete.
      if (available == limit && !atEnd()) {
        if (fill(ctrlZ) == -1) return atEnd() ? 1 : -1;
        if (count > 0 && is_end(data[0])) {
          const std::uint8_t byte = data[0];
          index = 1;
          position += 1;
          return ended(byte);
        }
      }
      return 1;
    }
    take(out, available);
    out += available;
    limit = static_cast<std::uint16_t>(limit - available);
    index = 0;
    count = 0;
    if (atEnd()) {
      *out = 0;
      return 1;
    }
  }
}

std::int32_t FileBuffer::readAcross(void* dest, std::uint16_t wanted) {
  // Asking for nothing delivers nothing, also at the end of the data.
  if (wanted == 0) return 0;
  if (!isOpen()) return -1;
  if (lastOp == OP_WRITE) flush();
  lastOp = OP_READ;
  auto* out = static_cast<char*>(dest);
  std::int32_t total = 0;
  for (;;) {
    if (index >= count) {
      if (atEnd()) return total;
      if (fill(false) == -1) return atEnd() && total > 0 ? total : -1;
    }
    auto available = static_cast<std::uint16_t>(count - index);
    if (available >= wanted) {
      take(out, wanted);
      return total + wanted;
    }
    take(out, available);
    if (out != nullptr) out += available;
    total += available;
    wanted = static_cast<std::uint16_t>(wanted - available);
    index = 0;
    count = 0;
  }
}

std::int16_t FileBuffer::writeAcross(const void* source, std::uint16_t n) {
  if (!isOpen()) return -1;
  if (lastOp == OP_READ) flush();
  lastOp = OP_WRITE;
  const auto* in = static_cast<const std::uint8_t*>(source);
  auto room = static_cast<std::uint16_t>(capacity - index);
  for (;;) {
    if (room != 0) {
      if (n <= room) {
        std::memcpy(data + index, in, n);
        index = static_cast<std::uint16_t>(index + n);
        position += n;
        if (count < index) count = index;
        flags |= FLAG_DIRTY;
        return 0;
      }
      std::memcpy(data + index, in, room);
      position += room;
      in += room;
      n = static_cast<std::uint16_t>(n - room);
      index = capacity;
      count = capacity;
      flags |= FLAG_DIRTY;
    }
    // The buffer is full. Should the write fail, it stays dirty for a
    // later flush or close to try again.
    if (dirty() && handle_write_retry(handle, data, capacity) != 0) return -1;
    index = 0;
    count = 0;
    flags &= static_cast<std::uint8_t>(~FLAG_DIRTY);
    room = capacity;
  }
}

std::int16_t FileBuffer::writeString(const char* text) {
  if (text == nullptr) return 0;
  std::size_t length = std::strlen(text);
  while (length > 0) {
    auto piece = static_cast<std::uint16_t>(length > 0xFFFF ? 0xFFFF : length);
    if (write(text, piece) != 0) return -1;
    text += piece;
    length -= piece;
  }
  return 0;
}

std::int16_t FileBuffer::flush() {
  if (!isOpen()) return -1;
  std::int16_t result = 0;
  if (dirty() && writable() && handle_write_retry(handle, data, count) != 0) result = -1;
  handle_seek(handle, position, SEEK_FROM_START);
  lastOp = OP_NONE;
  index = 0;
  count = 0;
  flags &= static_cast<std::uint8_t>(~(FLAG_EOF | FLAG_DIRTY));
  return result;
}

std::int32_t FileBuffer::seek(std::int32_t offset, std::uint8_t origin) {
  if (!isOpen()) return -1;
  flags &= static_cast<std::uint8_t>(~FLAG_EOF);
  if (origin == SEEK_FROM_CURRENT) {
    const std::int64_t target = static_cast<std::int64_t>(position) + offset;
    if (target > INT32_MAX || target < INT32_MIN) return -1;
    offset = static_cast<std::int32_t>(target);
    origin = SEEK_FROM_START;
  }
  if (origin == SEEK_FROM_START) {
    if (offset == position) return position;
    // Among the buffered bytes, both ends included: no DOS call.
    const std::int64_t first = static_cast<std::int64_t>(position) - index;
    const std::int64_t last = first + count;
    if (first <= offset && offset <= last) {
      index = static_cast<std::uint16_t>(offset - first);
      position = offset;
      return position;
    }
  } else if (origin != SEEK_FROM_END) {
    return 0;
  }
  if (dirty()) {
    flush();
  } else {
    index = 0;
    count = 0;
  }
  position = handle_seek(handle, offset, origin);
  return position;
}

std::int16_t FileBuffer::truncate(std::int32_t offset) {
  if (!isOpen()) return -1;
  flush();
  if (offset != -1) seek(offset, SEEK_FROM_START);
  return handle_write(handle, data, 0) == 0 ? 0 : -1;
}

void FileBuffer::rewind() {
  if (!isOpen()) return;
  if (writable() && dirty()) handle_write_retry(handle, data, count);
  handle_seek(handle, 0, SEEK_FROM_START);
  position = 0;
  index = 0;
  count = 0;
  lastOp = OP_NONE;
  flags &= static_cast<std::uint8_t>(~(FLAG_EOF | FLAG_DIRTY));
  last_error.code = 0;
}

std::int16_t FileBuffer::setBufferSize(std::uint16_t newCapacity) {
  if (handle <= 0 || data == nullptr || newCapacity == 0) return -1;
  if (capacity == newCapacity) return 0;
  flush();
  release_block(data);
  capacity = newCapacity;
  data = obtain(capacity, SMALLEST_BUFFER);
  if (data != nullptr) {
    if (in_registry(handle)) bufferRegistry[handle] = data;
    return 0;
  }
  last_error.code = CODE_FAILED;
  if (in_registry(handle)) bufferRegistry[handle] = nullptr;
  handle_close(handle);
  clear();
  return -1;
}
