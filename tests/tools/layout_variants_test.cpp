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
#include "tools/random_layout.h"
#include "tools/tool_files.h"

namespace {

// Every valid source kind, in code order: a kind's neighbours are the ones
// beside it here.
const std::vector<std::uint16_t> kKinds = {0, 2, 3, 4, 6, 8, 9, 14, 25, 27, 28, 29, 30, 31};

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

struct Variant {
  std::string name;
  std::vector<std::string> lines;  // added after the right description's own
  // POS, SIZE or FLAG, a neighbouring kind or the record framing, rather
  // than a kind further away
  bool neighbouring;
  // Why the bytes cannot tell this variant, or nullptr.
  const char* cannot_be_told = nullptr;
};

// FLAG scales a whole number by 1024; a packed real holds the values of a
// tarnvale-make-users file either way, and kilobytes and bytes look alike.
const char* const kUnitNotInBytes =
    "FLAG flipped on a number into a packed real: the value fits either way, and its unit "
    "(kilobytes or bytes, minutes or 1024ths) is not in its bytes";

std::vector<Variant> variants_of(const LayoutNumbers& n,
                                 const SourceField (&fields)[SOURCE_FIELD_COUNT], bool every_kind) {
  std::vector<Variant> out;
  const auto value = [](int v) { return std::to_string(static_cast<std::uint16_t>(v)); };
  for (int slot = 0; slot < SOURCE_FIELD_COUNT; ++slot) {
    const SourceField& f = fields[slot];
    if (f.TYPE == FIELD_NONE) continue;
    const std::string at = "FIELD[" + std::to_string(slot) + "].";
    out.push_back({at + "POS+1", {at + "POS=" + value(f.POS + 1)}, true});
    out.push_back({at + "POS-1", {at + "POS=" + value(f.POS - 1)}, true});
    const auto own = std::find(kKinds.begin(), kKinds.end(), f.TYPE);
    for (auto k = kKinds.begin(); k != kKinds.end(); ++k) {
      if (k == own) continue;
      const bool beside = own != kKinds.end() && (k + 1 == own || k == own + 1);
      if (!beside && !every_kind) continue;
      out.push_back({at + "TYPE " + std::to_string(f.TYPE) + "->" + std::to_string(*k),
                     {at + "TYPE=" + std::to_string(*k)},
                     beside});
    }
    out.push_back({at + "SIZE-1", {at + "SIZE=" + value(f.SIZE - 1)}, true});
    const MappingStep* step = nullptr;
    for (const MappingStep& s : MAPPING_STEPS) {
      if (s.slot == slot) step = &s;
    }
    const bool number_kind = f.TYPE != FIELD_DATE_TEXT && f.TYPE != FIELD_TIME_TEXT &&
                             f.TYPE != FIELD_DOS_DATE && f.TYPE != FIELD_DOS_DATE_HIGH;
    out.push_back({at + "FLAG flipped",
                   {at + "FLAG=" + std::to_string((f.FLAG ^ 1U) & 0xFFU)},
                   true,
                   step != nullptr && step->type == FIELD_MBF_DOUBLE && number_kind
                       ? kUnitNotInBytes
                       : nullptr});
  }
  out.push_back(
      {"FHDR+1 FFTR-1", {"FHDR=" + value(n.FHDR + 1), "FFTR=" + value(n.FFTR - 1)}, true});
  out.push_back(
      {"FHDR-1 FFTR+1", {"FHDR=" + value(n.FHDR - 1), "FFTR=" + value(n.FFTR + 1)}, true});
  out.push_back(
      {"RHDR and RFTR swapped", {"RHDR=" + value(n.RFTR), "RFTR=" + value(n.RHDR)}, true});
  out.push_back(
      {"RSIZE+1 RFTR-1", {"RSIZE=" + value(n.RSIZE + 1), "RFTR=" + value(n.RFTR - 1)}, true});
  out.push_back(
      {"RSIZE-1 RFTR+1", {"RSIZE=" + value(n.RSIZE - 1), "RFTR=" + value(n.RFTR + 1)}, true});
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
