// tarnvale-describe [--records N] SrcUsers > WC40.DES
//
// Proposes the source description of a users file from its bytes alone: the
// record length, the body's start, the record header and footer, and every
// field with its place, size, kind and slot, each line with a comment that
// says what was found and why. The layout check judges the proposal over the
// records read. Exit status 0 when it passes with a clean verdict, 2 when it
// is usable but unsure (the doubtful lines marked GUESS and listed on
// standard error), 1 when no record structure can be found, 64 for a command
// line it cannot use.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "describe/description_lines.h"
#include "describe/security.h"
#include "dos/dos.h"
#include "dos/terminal.h"
#include "dos/wide_console.h"
#include "dosclass/file_object.h"
#include "dosclass/primitives.h"
#include "file_access.h"
#include "layout_proposal.h"
#include "options.h"
#include "progress.h"
#include "tool_support.h"

namespace {

constexpr const char* kTool = "tarnvale-describe";
// A file with no record structure to find exits 1, as every file error does.
constexpr int kExitFine = 0;
constexpr int kExitUnsure = 2;

const char* const kAbout =
    "Proposes WC40.DES for a Wildcat users file from its bytes alone, on standard\n"
    "output: the record length, where each body begins, the record header and\n"
    "footer, and each field with its place, size, kind and slot, every line with a\n"
    "comment saying what was found and why. It reads a sample of the records,\n"
    "spread over the file, and WCSEC.DES from the current directory when there,\n"
    "which helps to find the profile names. The layout check judges the proposal.\n"
    "Exit status 0: it passes the check; 2: usable, but lines marked GUESS (also\n"
    "listed on standard error) need a look; 1: no record structure was found;\n"
    "64: a wrong option.\n";

// The source through the file layer: read where asked, in pieces the layer
// takes.
class FileBytes : public SourceBytes {
 public:
  FileBytes(BufferedFile& file, std::uint64_t size) : file_(file), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t at, std::uint8_t* into, std::size_t count) override {
    if (at > size_ || count > size_ - at) return false;
    if (file_.seek(static_cast<std::int32_t>(at), SEEK_FROM_START) < 0) return false;
    while (count > 0) {
      const auto piece = static_cast<std::uint16_t>(count < 0x8000 ? count : 0x8000);
      if (file_.read(into, piece) != std::int32_t{piece}) return false;
      into += piece;
      count -= piece;
    }
    return true;
  }

 private:
  BufferedFile& file_;
  std::uint64_t size_;
};

void say(const std::string& line) {
  const std::string text = std::string(kTool) + ": " + line + "\n";
  std::fputs(text.c_str(), stderr);
}

// WCSEC.DES when the current directory holds one the converter reads; a
// word on standard error when it holds one that it would refuse.
bool load_security(SecurityTable& table) {
  const char* name = "WCSEC.DES";
  if (std::optional<std::string> why = input_refusal(name)) {
    if (*why != "no file or directory has this name") {
      say(std::string(name) + ": " + *why + "; the profile names are found without it");
    }
    return false;
  }
  LoadFailure why;
  if (read_security_definitions(name, table, &why) != 0) {
    say(std::string(name) + ": " + load_failure_reason(why) +
        "; the profile names are found without it");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  dos::prepare_process();
  CommandLine cl(kTool, "[OPTION]... SrcUsers", kAbout,
                 {
                     {"records", "N", "read at most N records, spread over the file (5000)"},
                 });
  if (std::optional<int> status = cl.parse(argc, argv)) return *status;
  if (auto refused = cl.require_operands(1, 1, "one source users file, SrcUsers")) return *refused;
  ProposalInput input;
  if (const char* n = cl.value("records")) {
    const std::optional<std::uint64_t> count = whole_number(n, UINT32_MAX);
    if (!count || *count == 0) {
      return cl.usage_error(std::string("--records needs a number of records from 1 to ") +
                            std::to_string(UINT32_MAX) + ", not '" + n + "'");
    }
    input.most = *count;
  }
  const char* path = cl.operands()[0];
  input.name = path;

  BufferedFile file(nullptr);
  std::string reason;
  if (!open_input(file, path, reason)) return file_error(kTool, path, reason);
  const std::int32_t size = file.size();
  if (size < 0) return file_error(kTool, path, size_failure(path));
  SecurityTable security;
  const bool have_security = load_security(security);
  input.security = have_security ? &security : nullptr;

  FileBytes bytes(file, static_cast<std::uint64_t>(size));
  // One line for the sample of each framing weighed, the second counted
  // from the start as well.
  const Progress::Clock::time_point start = Progress::Clock::now();
  std::uint64_t total = 0;
  std::optional<Progress> shown;
  input.progress = [&](std::uint64_t done, std::uint64_t of) {
    if (of != total || !shown) {
      total = of;
      shown.emplace(kTool, "records read", of, terminal::error_is_terminal(), start);
    }
    shown->update(done);
  };
  const Proposal p = propose_layout(bytes, input);
  if (shown) shown->clear();
  if (!p.found) return file_error(kTool, path, p.failure);

  if (!wide_console::write_bytes(p.text) || !wide_console::flush()) {
    return file_error(kTool, "standard output", "writing the description failed");
  }
  for (const Proposal::Guess& g : p.guesses)
    say("line " + std::to_string(g.line) + " is a guess: " + g.setting + " (" + g.why + ")");
  const std::string read =
      grouped(p.read) + (p.read == 1 ? " record" : " records") + " read of " + grouped(p.records);
  if (!p.doubts.empty()) {
    std::string verdict = "the layout check says: usable, but something looks wrong: ";
    for (std::size_t i = 0; i < p.doubts.size(); ++i)
      verdict += (i == 0 ? "" : "; ") + p.doubts[i];
    say(path + std::string(": ") + read + "; " + verdict);
  } else {
    say(path + std::string(": ") + read + "; the layout check says: fits and looks right" +
        (p.guesses.empty()
             ? ""
             : ", but " + plural(p.guesses.size(), "line is", "lines are") + " a guess"));
  }
  return p.doubts.empty() && p.guesses.empty() ? kExitFine : kExitUnsure;
}
