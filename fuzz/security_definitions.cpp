// The security definition reader over any file, and the lookup of any
// security name in what it stored, by the lookup and by the index alike.
#include <cstring>
#include <vector>

#include "describe/security.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Environment& env = fuzz::environment();
  // The first ten bytes are the security name to look up, the rest the file.
  fuzz::Input in(data, size);
  // In a block of exactly its bytes: the lookup reads those and no more.
  std::vector<std::uint8_t> name(SECURITY_NAME_SIZE);
  for (std::uint8_t& c : name)
    c = in.byte();
  env.write("WCSEC.DES", in.rest(), in.rest_size());
  SecurityTable table;
  std::memset(&table, 0x55, sizeof table);
  const std::int16_t loaded = read_security_definitions(env.file("WCSEC.DES").c_str(), table);
  fuzz::check(loaded == 0 || loaded == -1, "load result");
  fuzz::check(table.next >= 1 && table.next <= SECURITY_ENTRY_COUNT, "entry counter");
  for (int i = 0; i < SECURITY_ENTRY_COUNT; ++i) {
    fuzz::check(std::memchr(table.entries[i], 0, SECURITY_ENTRY_SIZE) != nullptr,
                "entry unterminated");
  }
  fuzz::check(SecurityIndex(table).level(name.data()) == lookup_security_level(table, name.data()),
              "the index and the lookup differ");
  return 0;
}
