#include "driver/command_line.h"

#include <cstdint>

#include "dos/console.h"
#include "dosclass/find.h"

namespace {

void line(const char* text) {
  console::write(text);
  console::end_line();
}

// ASCII letters only: bytes outside ASCII stay as they are.
void upper_case_in_place(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

bool exists(const char* path) { return find_first_match(path) != 0xFF; }

void path_line(const char* path) {
  console::write("        (");
  console::write(path);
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
    path_line(source);
    return 1;
  }
  upper_case_in_place(destination);
  if (exists(destination)) {
    line("Error!  Drovane Destination Users File Already Exists!");
    path_line(destination);
    return 1;
  }
  // The description files and the conversion run join here; until then no
  // run can succeed.
  return 1;
}

}  // namespace

int run_tarnvale(int argc, char** argv) {
  banner();
  int result = checks_and_conversion(argc, argv);
  console::end_line();
  return result;
}
