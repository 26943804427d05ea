#include "driver/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "convert/ascii.h"
#include "describe/security.h"
#include "describe/source_description.h"
#include "dos/console.h"
#include "dosclass/find.h"
#include "driver/conversion_run.h"
#include "driver/layout_check.h"

namespace {

void line(const char* text) {
  console::write(text);
  console::end_line();
}

// ASCII letters only: bytes outside ASCII stay as they are.
void upper_case_in_place(char* text) {
  for (; *text != '\0'; ++text) {
    *text = ascii_upper(*text);
  }
}

bool exists(const char* path) {
  return find_first_match(path) != 0xFF;
}

// The sysop's password comes from the environment. It is a secret: nothing
// here prints it. A setting whose first 12 characters are all blanks would
// leave the sysop record without a password.
const char* sysop_password() {
  const char* value = std::getenv("TARNVALE_SYSOP_PASSWORD");
  if (value == nullptr) return nullptr;
  for (int i = 0; i < 12 && value[i] != '\0'; ++i) {
    if (value[i] != ' ') return value;
  }
  return nullptr;
}

// The line under a message that names what it is about.
void detail_line(const char* text) {
  console::write("        (");
  console::write(text);
  console::write(")");
  console::end_line();
}

void banner() {
  console::end_line();
  line("Tarnvale Version 1.0 -> Convert Wildcat 4.x Users File to Drovane");
  line("Reads a Wildcat 4.x users file laid out by WC40.DES, security levels from WCSEC.DES,");
  line("and writes a new Drovane users file of 400-byte records, the sysop record first.");
  line("Run it once per board; the source users file is only ever read.");
  line("~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~");
}

int checks_and_conversion(int argc, char** argv) {
  if (argc != 3) {
    line("Usage:  Tarnvale SrcUsers DestUsers");
    line("Where:  SrcUsers  = Path and File Name of Source Users File");
    line("        DestUsers = Path and File Name of Drovane Destination Users File");
    return 1;
  }
  char* source = argv[1];
  char* destination = argv[2];
  upper_case_in_place(source);
  if (!exists(source)) {
    line("Error!  Source Users File Doesn't Exist!");
    detail_line(source);
    return 1;
  }
  upper_case_in_place(destination);
  if (exists(destination)) {
    line("Error!  Drovane Destination Users File Already Exists!");
    detail_line(destination);
    return 1;
  }
  if (load_source_description("WC40.DES") == -1) {
    line("Error!  WC40.DES is missing or invalid format.");
    return 1;
  }
  char reason[80];
  if (!check_source_layout(reason, sizeof reason)) {
    line("Error!  WC40.DES is missing or invalid format.");
    detail_line(reason);
    return 1;
  }
  if (load_security_definitions("WCSEC.DES") == -1) {
    line("Error!  WCSEC.DES is missing or invalid format.");
    return 1;
  }
  const char* password = sysop_password();
  if (password == nullptr) {
    line("Error!  TARNVALE_SYSOP_PASSWORD is not set.");
    return 1;
  }
  ConversionCounts counts;
  if (convert_users_file(source, destination, password, &counts) != 0) {
    console::end_line();
    line("Error!  Converting Users File!");
    detail_line(source);
    detail_line(destination);
    return 1;
  }
  console::error_line("tarnvale: " + std::to_string(counts.usersWritten) + " users written to " +
                      destination + ", " + std::to_string(counts.recordsSkipped) +
                      " source records skipped");
  return 0;
}

}  // namespace

int run_tarnvale(int argc, char** argv) {
  banner();
  int result = checks_and_conversion(argc, argv);
  console::end_line();
  return result;
}
