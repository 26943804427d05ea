#include "driver/command_line.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/version.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "dos/dos.h"
#include "dosclass/primitives.h"
#include "driver/conversion_run.h"
#include "records/descriptions.h"
#include "text/ascii.h"
#include "text/number_format.h"
#include "userrec/user_record.h"

namespace {

constexpr char PASSWORD_VARIABLE[] = "TARNVALE_SYSOP_PASSWORD";
constexpr std::size_t PASSWORD_WIDTH = sizeof UserRecord{}.password;

void line(const char* text) {
  console::write(text);
  console::end_line();
}

// Why the search found nothing at `typed`: a name that two or more entries
// have apart from case names none of them, and standard error says which they
// are; a directory on the way may be missing.
void report_missing_source(const std::string& typed) {
  record_last_error();
  if (last_error.host_error == dos::HOST_ERROR_CASE_TWINS) {
    console::diagnostic(typed + ": " + dos::services().host_error_text(last_error.host_error));
  } else if (std::optional<std::string> missing = missing_directory(typed.c_str())) {
    console::diagnostic("finding " + typed + ": " + *missing);
  } else {
    console::diagnostic("finding " + typed + ": no file or directory has this name, in any case");
  }
}

// The sysop's password comes from the environment, in the board's code
// page. It is a secret: nothing here prints it. A setting whose first 12
// characters are all blanks would leave the sysop record without a password;
// a control character (a tab, an escape sequence) is none a caller can type.
enum class Password : std::uint8_t { USABLE, UNSET, BLANK, UNMAPPABLE, CONTROL };

Password sysop_password(std::string& value) {
  switch (dos::services().environment(PASSWORD_VARIABLE, value)) {
    case dos::EnvironmentValue::Unset:
      return Password::UNSET;
    case dos::EnvironmentValue::Unmappable:
      return Password::UNMAPPABLE;
    case dos::EnvironmentValue::Set:
      break;
  }
  for (char c : value) {
    if (is_control_byte(static_cast<unsigned char>(c))) return Password::CONTROL;
  }
  for (std::size_t i = 0; i < PASSWORD_WIDTH && i < value.size(); ++i) {
    if (value[i] != ' ') return Password::USABLE;
  }
  return Password::BLANK;
}

// How long the conversion took and how fast it read: "1.3 s (950,000
// records/s)"; a run of less than a second gets milliseconds' worth of digits.
std::string time_and_rate(std::chrono::steady_clock::duration taken, std::uint64_t records) {
  double seconds = std::chrono::duration<double>(taken).count();
  char text[32];
  // Rounded, 0.9996 s is a second.
  std::snprintf(text, sizeof text, seconds < 0.9995 ? "%.3f" : "%.1f", seconds);
  if (seconds < 1e-6) seconds = 1e-6;
  const double rate = static_cast<double>(records) / seconds + 0.5;
  return std::string(text) + " s (" + grouped(static_cast<std::uint64_t>(rate)) + " records/s)";
}

// The line under a message that names what it is about.
void detail_line(const char* text) {
  console::write("        (");
  console::write(text);
  console::write(")");
  console::end_line();
}

void usage_text() {
  line("Usage:  Tarnvale SrcUsers DestUsers");
  line("Where:  SrcUsers  = Path and File Name of Source Users File");
  line("        DestUsers = Path and File Name of Drovane Destination Users File");
}

// Under the usage text, what else a run depends on and how it ends; each
// line leaves the last of 80 columns free, as the banner's do.
constexpr const char* HELP_TEXT[] = {
    "",
    "Environment:",
    "  TARNVALE_SYSOP_PASSWORD  the sysop record's password, in code page 437;",
    "                           its first 12 characters are kept",
    "Files, read from the current directory:",
    "  WC40.DES   how the source users file is laid out: the sizes of its header,",
    "             records and footer, and where each field lies; see wc40.des(5)",
    "  WCSEC.DES  the security level each profile name becomes; see wcsec.des(5)",
    "Exit status: 0 converted, 1 any failure, 128+N interrupted by signal N.",
};

void banner() {
  console::end_line();
  line("Tarnvale Version 1.0 -> Convert Wildcat 4.x Users File to Drovane");
  line("Reads a Wildcat 4.x users file laid out by WC40.DES, levels from WCSEC.DES,");
  line("and writes a new Drovane users file of 400-byte records, the sysop's first.");
  line("Run it once per board; the source users file is only ever read.");
  line("~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~");
}

int checks_and_conversion(int argc, char** argv) {
  if (argc != 3) {
    usage_text();
    console::diagnostic("usage: tarnvale SrcUsers DestUsers");
    return 1;
  }
  char* source = argv[1];
  char* destination = argv[2];
  // The console and the run take the paths upper-cased; standard error names
  // them as typed, so that the sysop finds what was meant.
  const std::string typed_source = source;
  const std::string typed_destination = destination;
  const ShownNames shown{typed_source.c_str(), typed_destination.c_str()};
  ascii_upper_in_place(source);
  if (!path_exists(source)) {
    line(SOURCE_MISSING_MESSAGE);
    detail_line(source);
    report_missing_source(typed_source);
    return 1;
  }
  ascii_upper_in_place(destination);
  if (path_exists(destination)) {
    line("Error!  Drovane Destination Users File Already Exists!");
    detail_line(destination);
    console::diagnostic("checking " + typed_destination +
                        ": it exists already; the destination must be a new file");
    return 1;
  }
  if (std::optional<DescriptionRefusal> refused =
          load_descriptions(source_layout, security_table)) {
    line(refused->message.c_str());
    if (!refused->detail.empty()) detail_line(refused->detail.c_str());
    console::diagnostic(refused->diagnostic);
    return 1;
  }
  std::string password;
  const Password password_state = sysop_password(password);
  switch (password_state) {
    case Password::UNSET:
    case Password::BLANK:
      line("Error!  TARNVALE_SYSOP_PASSWORD is not set.");
      console::diagnostic(password_state == Password::UNSET
                              ? "TARNVALE_SYSOP_PASSWORD is not set; set it to the sysop's password"
                              : "TARNVALE_SYSOP_PASSWORD is blank in its first 12 characters, the "
                                "ones the sysop record keeps");
      return 1;
    case Password::UNMAPPABLE:
    case Password::CONTROL:
      line("Error!  TARNVALE_SYSOP_PASSWORD holds a character the board cannot store.");
      console::diagnostic(password_state == Password::CONTROL
                              ? "TARNVALE_SYSOP_PASSWORD holds a control character, which no "
                                "caller can type"
                              : "TARNVALE_SYSOP_PASSWORD holds a character that code page 437 "
                                "lacks, or is not valid Unicode text");
      return 1;
    case Password::USABLE:
      break;
  }
  ConversionCounts counts;
  if (password.size() > PASSWORD_WIDTH) {
    console::diagnostic(
        "TARNVALE_SYSOP_PASSWORD is longer than 12 characters; only its first 12 characters are "
        "used");
  }
  const auto start = std::chrono::steady_clock::now();
  if (convert_users_file(source, destination, password.c_str(), &counts, &shown) != 0) {
    console::end_line();
    line("Error!  Converting Users File!");
    detail_line(source);
    detail_line(destination);
    return 1;
  }
  const auto taken = std::chrono::steady_clock::now() - start;
  // The time on a line of its own, so that neither runs past 80 columns.
  console::diagnostic(
      counted(counts.usersWritten, "user", "users") + " written to " + typed_destination + ", " +
      counted(counts.recordsSkipped, "source record", "source records") + " skipped");
  console::diagnostic("the run took " + time_and_rate(taken, std::uint64_t{counts.usersWritten} +
                                                                 counts.recordsSkipped));
  return 0;
}

}  // namespace

int run_tarnvale(int argc, char** argv) {
  // Alone, these two are answered; beside anything else they are arguments.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    line("tarnvale " TARNVALE_PROGRAM_VERSION);
    for (const char* notice : VERSION_NOTICE)
      line(notice);
    return 0;
  }
  const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
  banner();
  int result = 0;
  if (help) {
    usage_text();
    for (const char* text : HELP_TEXT)
      line(text);
  } else {
    result = checks_and_conversion(argc, argv);
  }
  console::end_line();
  return result;
}
