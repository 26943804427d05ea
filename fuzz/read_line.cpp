// readLine, readLineLf and readTextLine over any bytes, with any room and
// buffer size, called until the end of the data.
#include <cstring>
#include <vector>

#include "dosclass/file_object.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Environment& env = fuzz::environment();
  fuzz::Input in(data, size);
  const std::uint16_t room = in.word();
  const std::uint8_t pattern = in.byte();  // bit i: call i (of every 8) reads to LF
  const std::uint8_t buffer = in.byte();   // 0 keeps 2048, else 16 << (n % 8)
  const std::uint8_t text = in.byte();     // bit i: call i reads a text line instead
  const std::size_t length = in.rest_size();
  env.write("LINES.TXT", in.rest(), length);

  BufferedFile file(nullptr);
  if (file.open(env.file("LINES.TXT").c_str(), OPEN_READ | OPEN_DENYNONE) != 0) {
    fuzz::broken("open");
  }
  if (buffer != 0 && file.setBufferSize(static_cast<std::uint16_t>(16u << (buffer % 8))) != 0) {
    fuzz::broken("buffer size");
  }
  // Exactly the room, so that a write past it is caught.
  std::vector<char> dest(room == 0 ? 1 : room);
  std::int32_t position = 0;
  for (std::size_t call = 0; call < 2 * length + 8; ++call) {
    const bool any = ((text >> (call % 8)) & 1) != 0;
    const bool lf = !any && ((pattern >> (call % 8)) & 1) != 0;
    char* to = room == 0 ? nullptr : dest.data();
    const std::int16_t r = any  ? file.readTextLine(to, room)
                           : lf ? file.readLineLf(to, room)
                                : file.readLine(to, room);
    fuzz::check(r == -1 || r == 0 || r == 1, "result");
    if (room == 0) {
      fuzz::check(r == -1, "room 0");
      break;
    }
    fuzz::check(std::memchr(dest.data(), 0, room) != nullptr, "line unterminated");
    // The byte that ended a line is never part of it.
    if (r != -1) {
      const std::size_t n = std::strlen(dest.data());
      fuzz::check(lf || std::memchr(dest.data(), '\r', n) == nullptr, "CR in the line");
      fuzz::check(!(lf || any) || std::memchr(dest.data(), '\n', n) == nullptr, "LF in the line");
    }
    const std::int32_t now = file.stream().position;
    fuzz::check(now >= position && now <= static_cast<std::int32_t>(length), "position");
    position = now;
    if (r == -1) break;
  }
  return 0;
}
