// A whole conversion, in process: any source description, any security
// definitions and any source bytes. Whatever they hold, the run ends with
// 0 or 1, never writes the source, reports every failure with an error
// line, and a success leaves whole records, the sysop record first.
#include <filesystem>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "fuzz_support.h"
#include "support/program_state.h"

namespace {

// The program finds its description files in the working directory; the
// fuzzer finds its corpus from where it was started.
class InDirectory {
 public:
  explicit InDirectory(const std::string& directory) : back_(::open(".", O_RDONLY)) {
    if (back_ < 0 || ::chdir(directory.c_str()) != 0) fuzz::broken("chdir");
  }
  ~InDirectory() {
    if (::fchdir(back_) != 0) fuzz::broken("fchdir");
    ::close(back_);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  int back_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Environment& env = fuzz::environment();
  ::setenv("TARNVALE_SYSOP_PASSWORD", "fuzz", 1);
  // Two lengths, the description, the definitions, and the source after them.
  fuzz::Input in(data, size);
  const std::uint16_t description_length = in.word();
  const std::uint16_t security_length = in.word();
  const std::uint8_t* description = in.rest();
  const std::size_t d = in.take(description_length);
  const std::uint8_t* security = in.rest();
  const std::size_t s = in.take(security_length);
  env.write("WC40.DES", description, d);
  env.write("WCSEC.DES", security, s);
  env.write("USERS.DAT", in.rest(), in.rest_size());
  const std::string source(reinterpret_cast<const char*>(in.rest()), in.rest_size());
  std::filesystem::remove(env.file("NEW.USR"));

  reset_program_state();
  env.faults().reset();
  env.clear_console();
  char program[] = "tarnvale";
  char from[] = "users.dat";
  char to[] = "new.usr";
  char* argv[] = {program, from, to, nullptr};
  int status;
  {
    InDirectory there(env.directory());
    status = run_tarnvale(3, argv);
  }
  const std::string console = env.console();

  fuzz::check(status == 0 || status == 1, "exit status");
  fuzz::check(env.read("USERS.DAT") == source, "the source was written");
  fuzz::check(no_handle_left_open(), "a handle left open");
  const bool error = console.find("\nError!  ") != std::string::npos;
  fuzz::check(error == (status == 1), "an error line exactly when the status is 1");
  if (status == 0) {
    const std::string written = env.read("NEW.USR");
    fuzz::check(written.size() >= 400 && written.size() % 400 == 0, "whole records");
    fuzz::check(written.compare(0, 25, "SYSOP RECORD             ") == 0, "the sysop record");
  }
  return 0;
}
