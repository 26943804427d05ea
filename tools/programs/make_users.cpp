// tarnvale-make-users [OPTION]... DESFILE OUTFILE COUNT [SEED]
//
// Writes a source users file of COUNT deterministic synthetic users, laid out
// by the source description DESFILE, for examples, tests and benchmarks.
// With --clean it plants no oddities: every name a real one, every profile
// one that the example's security definitions list.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/file_access.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "describe/source_description.h"
#include "dos/dos.h"
#include "dos/terminal.h"
#include "dosclass/primitives.h"
#include "records/layout_check.h"
#include "synthetic/made_users.h"
#include "text/number_format.h"

namespace {

const char* const ABOUT =
    "Writes COUNT made-up users into OUTFILE, laid out by the source description\n"
    "DESFILE (the format of WC40.DES), for trying a layout, the tests and the\n"
    "benchmarks; SEED is 1 unless given, and the same seed gives the same bytes.\n"
    "Among them are records the converter leaves out (NEWUSER, DELETED USER, no\n"
    "name) and a profile the example WCSEC.DES does not list. OUTFILE is made new:\n"
    "an existing one is replaced only with --force. Exit status 0: written; 1: a\n"
    "file cannot be used; 64: a wrong option, operand or number.\n";

constexpr const char* TOOL = "tarnvale-make-users";
// A source the file layer can read ends before 2 GiB.
constexpr std::uint64_t LARGEST_FILE = 0x7FFFFFFF;

struct Arguments {
  const char* description = nullptr;
  const char* output = nullptr;
  std::uint64_t count = 0;
  std::uint64_t seed = 1;
};

// Nothing when the tool goes on, else the exit status.
std::optional<int> read_arguments(int argc, char** argv, CommandLine& cl, Arguments& a) {
  if (std::optional<int> status = cl.parse(argc, argv)) return status;
  // This has to pass before the operands are indexed: with three or four of them, indexes 0 to 2
  // exist, and index 3 is read further down only when the size is 4.
  if (auto refused = cl.require_operands(3, 4, "DESFILE OUTFILE COUNT [SEED]")) return refused;
  a.description = cl.operands()[0];
  a.output = cl.operands()[1];
  // The limit is that of 32 bits because `write_users` hands the record's number to the maker as a
  // `std::uint32_t`; a larger count would make numbers wrap and repeat.
  const std::optional<std::uint64_t> count = whole_number(cl.operands()[2], 0xFFFFFFFFu);
  if (!count) {
    return cl.usage_error(std::string("COUNT ") + cl.operands()[2] +
                          " is no whole number from 0 to 4294967295");
  }
  a.count = *count;
  // Without a fourth operand the seed keeps the 1 it was initialised with. A given 0 is accepted
  // as a seed of its own and does not mean "default".
  if (cl.operands().size() == 4) {
    const std::optional<std::uint64_t> seed = whole_number(cl.operands()[3], UINT64_MAX);
    if (!seed) {
      return cl.usage_error(std::string("SEED ") + cl.operands()[3] +
                            " is no whole number from 0 to 18446744073709551615");
    }
    a.seed = *seed;
  }
  return std::nullopt;
}

// The file header, every record and the file footer: false when a write
// fails.
bool write_users(BufferedFile& file, const Layout& layout, const Arguments& a, bool clean) {
  const LayoutNumbers& n = layout.numbers;
  // A part of length 0 counts as written without a call, so a layout may lack a header or footer.
  // Lengths must fit in 16 bits, as the cast drops anything above.
  auto put = [&file](const void* bytes, std::size_t length) {
    return length == 0 || file.write(bytes, static_cast<std::uint16_t>(length)) == 0;
  };
  std::vector<std::uint8_t> header(n.FHDR, 0);
  // The text is cut to the header's size, closing zero included: a 10-byte header holds "WILDCAT
  // U" and a zero. With a size of 0 nothing is stored, so an empty vector does no harm here.
  std::snprintf(reinterpret_cast<char*>(header.data()), header.size(), "WILDCAT USERS %llu",
                static_cast<unsigned long long>(a.count));
  bool written = put(header.data(), header.size());

  UserMaker maker(layout, a.seed, clean);
  std::vector<std::uint8_t> body;
  std::vector<std::uint8_t> record_header(n.RHDR), record_footer(n.RFTR);
  // Every record gets this same header, a 1 and then zeros. The test is needed because a layout
  // with RHDR 0 has no first byte to set.
  if (!record_header.empty()) record_header[0] = 1;
  Progress progress(TOOL, "users", a.count, terminal::error_is_terminal());
  // `written` is part of the condition, so a failed file header makes no users and a failed record
  // is the last one tried.
  for (std::uint64_t i = 0; written && i < a.count; ++i) {
    progress.update(i);
    maker.make(static_cast<std::uint32_t>(i), body);
    // The footer holds the record's number, counted from 0, lowest byte first: record 258 in a
    // four-byte footer gives 02 01 00 00. Taking `b % 8` keeps the shift below 64 bits; a footer
    // longer than eight bytes repeats the number.
    for (std::size_t b = 0; b < record_footer.size(); ++b) {
      record_footer[b] = static_cast<std::uint8_t>((i >> (8 * (b % 8))) & 0xFF);
    }
    // Header, body and footer must go out in this order, and the first failure skips the rest.
    // `body` must hold at least RSIZE bytes once `make` returns.
    written = put(record_header.data(), record_header.size()) && put(body.data(), n.RSIZE) &&
              put(record_footer.data(), record_footer.size());
  }
  std::vector<std::uint8_t> footer(n.FFTR, 0x1A);
  return written && put(footer.data(), footer.size());
}

}  // namespace

int main(int argc, char** argv) {
  dos::prepare_process();
  CommandLine cl(TOOL, "[OPTION]... DESFILE OUTFILE COUNT [SEED]", ABOUT,
                 {
                     {"force", nullptr, "replace OUTFILE: a file, or a link itself"},
                     {"clean", nullptr, "only users the converter writes, and listed profiles"},
                 });
  Arguments a;
  if (std::optional<int> status = read_arguments(argc, argv, cl, a)) return *status;

  // The checks of the description and of the size all come before `out.begin`, so a refusal by one
  // of them returns before the output is touched.
  if (std::optional<std::string> why = input_refusal(a.description)) {
    return file_error(TOOL, a.description, *why);
  }
  LoadFailure why;
  Layout layout;
  if (read_source_description(a.description, layout, &why) != 0) {
    return file_error(TOOL, a.description, load_failure_reason(why));
  }
  char layout_fault[80];
  if (!check_layout(layout, layout_fault, sizeof layout_fault)) {
    return file_error(TOOL, a.description,
                      std::string("the converter refuses it: ") + layout_fault);
  }
  const LayoutNumbers& n = layout.numbers;
  // The sums are widened to 64 bits before anything is added or multiplied. With FHDR 128, records
  // of 1 + 1000 + 4 bytes, a COUNT of 3 and FFTR 1, the total is 128 + 3015 + 1 = 3144.
  const std::uint64_t record_length = std::uint64_t{n.RHDR} + n.RSIZE + n.RFTR;
  const std::uint64_t total = std::uint64_t{n.FHDR} + a.count * record_length + n.FFTR;
  // A file of exactly 2,147,483,647 bytes still passes. The size is known before a byte is
  // written, so a COUNT that is too large is reported as a usage error.
  if (total > LARGEST_FILE) {
    return cl.usage_error(std::string("COUNT ") + cl.operands()[2] + " makes a file of " +
                          grouped(total) + " bytes, more than the 2,147,483,647 a source can hold");
  }

  NewOutput out;
  std::string reason;
  if (!out.begin(a.output, cl.has("force"), reason)) return file_error(TOOL, a.output, reason);
  const std::string note =
      std::string(TOOL) + ": interrupted; nothing written to " + a.output + "\n";
  dos::set_interrupt_note(note.c_str());
  if (!write_users(out.file(), layout, a, cl.has("clean"))) {
    return file_error(TOOL, a.output, "writing it: " + last_error_reason() + "; nothing written");
  }
  // Reached only when every write succeeded; a failed write returns above without calling
  // `finish`.
  if (!out.finish(reason)) return file_error(TOOL, a.output, reason + "; nothing written");
  // Once `finish` has succeeded, the note's "nothing written" would be untrue, so it is withdrawn
  // before anything else is done.
  dos::set_interrupt_note(nullptr);
  if (out.replaced()) {
    const std::string line = std::string(TOOL) + ": " + a.output + ": replaced\n";
    std::fputs(line.c_str(), stderr);
  }
  return STATUS_FINE;
}
