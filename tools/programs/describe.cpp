// tarnvale-describe [--records N] [-o WC40.DES [--force]] SrcUsers
//
// Proposes the source description of a users file from its bytes alone: the
// record length, the body's start, the record header and footer, and every
// field with its place, size, kind and slot, each line with a comment that
// says what was found and why. The layout check judges the proposal over the
// records read.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/exit_status.h"
#include "cli/file_access.h"
#include "cli/options.h"
#include "cli/progress.h"
#include "describe/description_lines.h"
#include "describe/security.h"
#include "dos/dos.h"
#include "dos/terminal.h"
#include "dos/wide_console.h"
#include "dosclass/file_object.h"
#include "dosclass/primitives.h"
#include "proposal/layout_proposal.h"
#include "proposal/source_bytes.h"
#include "records/descriptions.h"
#include "report/finding_words.h"
#include "report/proposal_text.h"
#include "report/text.h"
#include "text/number_format.h"

namespace {

constexpr const char* TOOL = "tarnvale-describe";

const char* const ABOUT =
    "Proposes WC40.DES for a Wildcat users file from its bytes alone: the record\n"
    "length, where each body begins, the record header and footer, and each field\n"
    "with its place, size, kind and slot, every line with a comment saying what\n"
    "was found and why. It reads a sample of the records, spread over the file,\n"
    "and WCSEC.DES from the current directory when there, which helps to find the\n"
    "profile names. The layout check judges the proposal, which goes to standard\n"
    "output, or with -o into FILE, made new (an existing one is replaced only\n"
    "with --force) and named only once whole: a failure leaves nothing there.\n"
    "Exit status 0: it passes the check; 2: usable, but lines marked GUESS (also\n"
    "listed on standard error) need a look; 1: no record structure was found, or\n"
    "FILE cannot be made; 64: a wrong option.\n";

// The columns its lines take at most: 80, or the terminal's width where
// COLUMNS gives one.
std::size_t line_width() {
  const char* columns = std::getenv("COLUMNS");
  if (columns == nullptr) return LINE_WIDTH;
  const std::optional<std::uint64_t> n = whole_number(columns, WIDEST);
  return n && *n != 0 ? std::max<std::size_t>(static_cast<std::size_t>(*n), NARROWEST) : LINE_WIDTH;
}

void say(const std::string& line) {
  std::string text;
  for (const std::string& part : wrapped(std::string(TOOL) + ": " + line, line_width(), "  "))
    text += part + "\n";
  std::fputs(text.c_str(), stderr);
}

// WCSEC.DES when the current directory holds one the converter reads; a
// word on standard error when it holds one that it would refuse. `missing`
// tells there is none.
bool load_security(SecurityTable& table, bool& missing) {
  const char* name = SECURITY_DEFINITION_FILE;
  if (std::optional<std::string> why = input_refusal(name)) {
    missing = *why == "no file or directory has this name";
    if (!missing) say(std::string(name) + ": " + *why + "; the profile names are found without it");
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

// Nothing when the proposal goes on, else the exit status.
std::optional<int> read_options(int argc, char** argv, CommandLine& cl, ProposalInput& input) {
  if (std::optional<int> status = cl.parse(argc, argv)) return status;
  if (auto refused = cl.require_operands(1, 1, "one source users file, SrcUsers")) return refused;
  if (cl.has("force") && !cl.has("output")) return cl.usage_error("--force needs --output");
  if (const char* n = cl.value("records")) {
    const std::optional<std::uint64_t> count = whole_number(n, UINT32_MAX);
    if (!count || *count == 0) {
      return cl.usage_error(std::string("--records needs a number of records from 1 to ") +
                            std::to_string(UINT32_MAX) + ", not '" + n + "'");
    }
    input.most = *count;
  }
  return std::nullopt;
}

// The whole text into a file, in pieces the file layer takes.
bool write_text(BufferedFile& file, const std::string& text) {
  for (std::size_t at = 0; at < text.size(); at += 0x8000) {
    const std::size_t piece = std::min<std::size_t>(text.size() - at, 0x8000);
    if (file.write(text.data() + at, static_cast<std::uint16_t>(piece)) != 0) return false;
  }
  return true;
}

// What the layout check says of the proposal, after the lines that are a
// guess.
// Without WCSEC.DES, or with one it refuses, no profile name is listed:
// that is said once, not as names it lacks.
void tell(const char* path, const Proposal& p, const ProposalText& text, bool security,
          bool missing) {
  for (const ProposalText::Guess& g : text.guesses)
    say("line " + std::to_string(g.line) + " is a guess: " + g.setting + " (" + g.why + ")");
  const std::string read = grouped(p.read) + (p.read == 1 ? " record" : " records") + " read of " +
                           grouped(p.framing.records);
  Doubts doubts = p.judgement.doubts;
  if (!security) doubts.lacking_profiles = 0;
  std::string verdict = verdict_words(doubts);
  if (doubts.clean() && !text.guesses.empty()) {
    verdict += ", but " + plural(text.guesses.size(), "line is", "lines are") + " a guess";
  }
  if (!security) {
    verdict += missing ? "; WCSEC.DES is missing, so no profile name was matched"
                       : "; WCSEC.DES was not read, so no profile name was matched";
  }
  say(path + std::string(": ") + read + "; the layout check says: " + verdict);
}

}  // namespace

int main(int argc, char** argv) {
  dos::prepare_process();
  CommandLine cl(TOOL, "[OPTION]... SrcUsers", ABOUT,
                 {
                     {"records", "N", "read at most N records, spread over the file (5000)"},
                     {"output", "FILE", "write the proposal into FILE, made new", 'o'},
                     {"force", nullptr, "replace FILE: a file, or a link itself"},
                 });
  ProposalInput input;
  if (std::optional<int> status = read_options(argc, argv, cl, input)) return *status;
  const char* path = cl.operands()[0];

  BufferedFile file(nullptr);
  std::string reason;
  if (!open_input(file, path, reason)) return file_error(TOOL, path, reason);
  const std::int32_t size = file.size();
  if (size < 0) return file_error(TOOL, path, size_failure(path));
  // Made new before the records are read, so that a name it refuses costs
  // no reading.
  const char* output = cl.value("output");
  NewOutput out;
  std::string note;
  if (output != nullptr) {
    if (same_file(output, path)) {
      return file_error(TOOL, output, "it is the users file read; give the proposal another name");
    }
    if (!out.begin(output, cl.has("force"), reason)) return file_error(TOOL, output, reason);
    note = std::string(TOOL) + ": interrupted; nothing written to " + output + "\n";
    dos::set_interrupt_note(note.c_str());
  }
  SecurityTable security;
  bool missing = false;
  if (load_security(security, missing)) input.security = &security;

  FileBytes bytes(file, static_cast<std::uint64_t>(size));
  // One line for the sample of each framing weighed, the second counted
  // from the start as well.
  const Progress::Clock::time_point start = Progress::Clock::now();
  std::uint64_t total = 0;
  std::optional<Progress> shown;
  input.progress = [&](std::uint64_t done, std::uint64_t of) {
    if (of != total || !shown) {
      total = of;
      shown.emplace(TOOL, "records read", of, terminal::error_is_terminal(), start);
    }
    shown->update(done);
  };
  const Proposal p = propose_layout(bytes, input);
  if (shown) shown->clear();
  if (!p.found()) return file_error(TOOL, path, proposal_failure(p));

  const ProposalText text =
      proposal_text(p, TOOL, path, static_cast<std::uint64_t>(size), line_width());
  if (output == nullptr) {
    if (!wide_console::write_bytes(text.text) || !wide_console::flush()) {
      return file_error(TOOL, "standard output", "writing the description failed");
    }
  } else {
    if (!write_text(out.file(), text.text)) {
      return file_error(TOOL, output, "writing it: " + last_error_reason() + "; nothing written");
    }
    if (!out.finish(reason)) return file_error(TOOL, output, reason + "; nothing written");
    dos::set_interrupt_note(nullptr);
    if (out.replaced()) say(std::string(output) + ": replaced");
  }
  tell(path, p, text, input.security != nullptr, missing);
  return p.judgement.doubts.clean() && text.guesses.empty() ? STATUS_FINE : STATUS_DOUBTFUL;
}
