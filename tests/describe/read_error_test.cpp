// Both description files end at the end of their data, never at a read
// error: a file cut short by one would lay out the source or give levels
// wrongly, and the run would report success over a wrong destination.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "describe/security.h"
#include "describe/source_description.h"
#include "dos/fault.h"
#include "support/temp_dir.h"

namespace {

struct Reader {
  const char* name;
  std::string header;
  std::string line;  // a setting the reader takes, many times over
  std::function<std::int16_t(const char*)> load;
  std::function<bool()> took_last_line;
  std::function<bool()> holds_nothing;
};

// Exactly `size` bytes of lines, the last one a different setting.
std::string file_of(const Reader& r, std::size_t size, const std::string& last) {
  std::string s = r.header + "\r\n";
  while (s.size() + (r.line.size() + 2) + (last.size() + 2) + 3 <= size)
    s += r.line + "\r\n";
  const std::size_t rest = size - s.size() - (last.size() + 2);
  return s + std::string(rest - 2, ';') + "\r\n" + last + "\r\n";
}

TEST(DescriptionFiles, AReadErrorPartWayIsAFailure) {
  Layout layout;
  SecurityTable table;
  const Reader readers[] = {
      {"WC40.DES", "Tarnvale Source Description File", "FIELD[3].POS=7",
       [&](const char* path) { return read_source_description(path, layout); },
       [&] { return layout.numbers.FFTR == 9; },
       [&] { return layout.numbers.FFTR == 0 && layout.fields[3].POS == 0; }},
      {"WCSEC.DES", "Security Definition File", "; a comment",
       [&](const char* path) { return read_security_definitions(path, table); },
       [&] { return table.next == 2 && std::string(table.entries[1]) == " 99 LAST"; },
       [&] { return table.next == 1 && table.entries[1][0] == '\0'; }},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    const std::string last = r.name == std::string("WC40.DES") ? "FFTR=9" : " 99 last";
    // 5000 bytes need three reads; 4096 bytes end exactly at the second
    // buffer, so only an empty third read tells the end.
    for (std::size_t size : {std::size_t{5000}, std::size_t{4096}}) {
      SCOPED_TRACE(size);
      dir.write(r.name, file_of(r, size, last));
      ASSERT_EQ(dir.read(r.name).size(), size);
      const std::string path = dir.file(r.name);
      dos::FaultInjector faults;
      faults.install();

      EXPECT_EQ(r.load(path.c_str()), 0);
      EXPECT_TRUE(r.took_last_line());
      const std::uint32_t reads = faults.calls(dos::Service::Read);
      EXPECT_EQ(reads, 3u);

      for (std::uint32_t n = 1; n <= reads; ++n) {
        SCOPED_TRACE(n);
        faults.reset();
        faults.fail(dos::Service::Read, n, 5, 3);
        EXPECT_EQ(r.load(path.c_str()), -1);
        EXPECT_TRUE(r.holds_nothing());

        // A passing conflict is waited out.
        faults.reset();
        faults.fail(dos::Service::Read, n, 33, 2);
        EXPECT_EQ(r.load(path.c_str()), 0);
        EXPECT_TRUE(r.took_last_line());
      }
    }
  }
}

}  // namespace
