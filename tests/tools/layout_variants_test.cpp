// Descriptions one change away from the right one, on a clean file that the
// right one describes: every field a byte early and a byte late, read as
// each other kind, a byte shorter and with its FLAG flipped, and the record
// framing shifted. Each variant and the right description convert the file
// with the real tarnvale; every variant whose output differs must be
// flagged by tarnvale-check, and the right one must pass.
//
// TARNVALE_VARIANT_TABLE names a file that receives the table of every
// variant (layout, variant, listed or another kind, output changed, exit
// status, why the bytes cannot tell it), and
// TARNVALE_VARIANT_CHECKER another tarnvale-check to run in its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "convert/field_kinds.h"
#include "describe/source_description.h"
#include "records/record_mapper.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/one_change.h"
#include "tools/random_layout.h"
#include "tools/tool_files.h"

namespace {

#ifdef _WIN32
// Every program started costs far more under wine: fewer records, and the
// kinds beyond the neighbours on the example layout alone.
constexpr int kRecords = 200;
#else
constexpr int kRecords = 200;
#endif

struct Layout {
  std::string name;
  std::string description;
  std::string security;
  bool every_kind;  // the kinds beyond the neighbours too
};

std::ostream& operator<<(std::ostream& out, const Layout& l) {
  return out << l.name;
}

std::vector<Layout> layouts() {
  const std::string security = source_file("examples/WCSEC.DES");
#ifdef _WIN32
  const bool others = false;
#else
  const bool others = true;
#endif
  std::vector<Layout> out = {
      {"example", source_file("examples/WC40.DES"), security, true},
      {"layout2", source_file("bench/layout2/WC40.DES"), source_file("bench/layout2/WCSEC.DES"),
       others},
  };
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    out.push_back({"random" + std::to_string(seed), random_layout(seed, false, true).description,
                   security, others});
  }
  return out;
}

struct Outcome {
  int status;
  std::string destination;
};

class LayoutVariants : public testing::TestWithParam<Layout> {
 protected:
  Outcome convert() {
    std::filesystem::remove(dir_.file("OUT.USR"));
    ProgramRun run =
        run_program(dir_.path(), {"users.dat", "out.usr"}, {"TARNVALE_SYSOP_PASSWORD=variant"});
    return {run.status, dir_.exists("OUT.USR") ? dir_.read("OUT.USR") : std::string()};
  }
  int check() {
    const char* other = std::getenv("TARNVALE_VARIANT_CHECKER");
    return run_program(dir_.path(), {"users.dat"}, {},
                       other != nullptr && *other != '\0' ? other : TARNVALE_CHECK)
        .status;
  }

  TempDir dir_;
};

TEST_P(LayoutVariants, EveryVariantThatChangesTheOutputIsFlagged) {
  const Layout& layout = GetParam();
  dir_.write("WC40.DES", layout.description);
  dir_.write("WCSEC.DES", layout.security);
  ProgramRun made =
      run_program(dir_.path(), {"--clean", "WC40.DES", "USERS.DAT", std::to_string(kRecords), "1"},
                  {}, TARNVALE_MAKE_USERS);
  ASSERT_EQ(made.status, 0) << made.errors;
  ::Layout described;
  ASSERT_EQ(read_source_description(dir_.file("WC40.DES").c_str(), described), 0);
  const std::vector<Variant> variants =
      variants_of(described.numbers, described.fields, layout.every_kind);

  const Outcome right = convert();
  ASSERT_EQ(right.status, 0);
  ASSERT_EQ(check(), 0) << "the right description of " << layout.name << " is flagged";

  std::string table;
  std::uint64_t changed[2] = {}, flagged[2] = {};  // neighbouring, other kinds
  std::uint64_t told_changed = 0, told_flagged = 0;
  for (const Variant& v : variants) {
    dir_.write("WC40.DES", layout.description + crlf_lines(v.lines));
    const Outcome out = convert();
    const bool differs = out.status != right.status || out.destination != right.destination;
    const int status = check();
    table += layout.name + "\t" + v.name + "\t" + (v.neighbouring ? "listed" : "other kind") +
             "\t" + (differs ? "changed" : "same") + "\t" + std::to_string(status) + "\t" +
             (v.cannot_be_told ? v.cannot_be_told : "") + "\n";
    if (!differs) continue;
    ++changed[v.neighbouring ? 0 : 1];
    flagged[v.neighbouring ? 0 : 1] += status != 0 ? 1 : 0;
    if (v.cannot_be_told != nullptr) continue;
    ++told_changed;
    told_flagged += status != 0 ? 1 : 0;
    EXPECT_NE(status, 0) << layout.name << ": " << v.name << " changes the output unflagged";
  }
  std::cout << layout.name << ": flagged " << flagged[0] << " of " << changed[0]
            << " neighbouring variants that change the output, " << flagged[0] + flagged[1]
            << " of " << changed[0] + changed[1] << " with every kind; " << told_flagged << " of "
            << told_changed << " that the bytes can tell\n";
  if (const char* path = std::getenv("TARNVALE_VARIANT_TABLE"); path != nullptr && *path != '\0') {
    std::ofstream(path, std::ios::app) << table;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutVariants, testing::ValuesIn(layouts()),
                         [](const testing::TestParamInfo<Layout>& info) {
                           return info.param.name;
                         });

}  // namespace
