// What every tool answers the same way: --help, --version, the two forms of
// a value, "--", usage errors; and the progress line of a slow tool.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/progress.h"
#include "support/process.h"
#include "support/records.h"
#include "support/temp_dir.h"

namespace {

struct Tool {
  const char* name;
  const char* binary;
};

const Tool kTools[] = {
    {"tarnvale-check", TARNVALE_CHECK},
    {"tarnvale-describe", TARNVALE_DESCRIBE},
    {"tarnvale-list", TARNVALE_LIST},
    {"tarnvale-make-users", TARNVALE_MAKE_USERS},
};

TEST(ToolOptions, HelpVersionAndUsageErrorsAlike) {
  TempDir dir;
  for (const Tool& t : kTools) {
    SCOPED_TRACE(t.name);
    const std::string name = t.name;
    ProgramRun run = run_program(dir.path(), {"--version"}, {}, t.binary);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, native_line_ends(version_text(name)));
    EXPECT_EQ(run.errors, "");
    // Help wins over what follows it, never over a usage error before it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--help", "--bogus"}, {"x", "--help"}}) {
      run = run_program(dir.path(), args, {}, t.binary);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.output.rfind("Usage:  " + name + " [OPTION]... ", 0), 0u) << run.output;
      EXPECT_NE(run.output.find("  --version             show the version and exit"),
                std::string::npos);
      // It fits a terminal of 80 columns.
      std::istringstream lines(run.output);
      for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 79u) << line;
      EXPECT_EQ(run.errors, "");
    }
    const struct {
      std::vector<std::string> args;
      std::string error;
    } refused[] = {
        {{"--bogus", "--help"}, "unknown option --bogus"},
        {{"--help=me"}, "--help takes no value"},
        {{"--version=2"}, "--version takes no value"},
        {{"-5"}, "unknown option -5"},
    };
    for (const auto& c : refused) {
      run = run_program(dir.path(), c.args, {}, t.binary);
      EXPECT_EQ(run.status, 64);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.errors,
                native_line_ends(name + ": " + c.error + "; see " + name + " --help\n"));
    }
  }
}

// "--opt=value" and "--opt value" are one; after "--" a word that begins
// with "-" is a file's name, and "-" alone is one anywhere.
TEST(ToolOptions, ValuesAndTheEndOfOptions) {
  TempDir dir;
  dir.write("-a.usr", sysop_record("Sysop Pass"));
  dir.write("-", sysop_record("Sysop Pass"));
  const std::string listed = native_line_ends(
      "   #  userName\n   0  SYSOP RECORD\n\n1 record (the sysop record and 0 users): 0 "
      "with an empty name, 0 with an odd field\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--fields=userName", "--", "-a.usr"},
           {"--fields", "userName", "--", "-a.usr"},
           {"--fields", "userName", "-"},
       }) {
    std::string trace;
    for (const std::string& a : args)
      trace += a + " ";
    SCOPED_TRACE(trace);
    ProgramRun run = run_program(dir.path(), args, {}, TARNVALE_LIST);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, listed);
    EXPECT_EQ(run.errors, "");
  }
  // After "--" an option is an operand: here a second file.
  ProgramRun run =
      run_program(dir.path(), {"--", "-a.usr", "--fields=userName"}, {}, TARNVALE_LIST);
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.errors,
            native_line_ends("tarnvale-list: too many operands: give one users file, DestUsers; "
                             "see tarnvale-list --help\n"));
  run = run_program(dir.path(), {"-a.usr"}, {}, TARNVALE_LIST);
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.errors,
            native_line_ends("tarnvale-list: unknown option -a.usr; see tarnvale-list --help\n"));
}

std::string written(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;)
    text.push_back(static_cast<char>(c));
  return text;
}

// Silent in the first second and where no person sees it; then a line that
// overwrites itself, padded over a longer one before it, and wiped at the end.
TEST(ToolOptions, ProgressShowsAfterASecondAndLeavesNothing) {
  using Clock = Progress::Clock;
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    Progress fresh("tool", "users", 1000, true, Clock::now(), f);
    fresh.update(256);
    Progress unseen("tool", "users", 1000, false, Clock::now() - std::chrono::seconds(5), f);
    unseen.update(256);
  }
  EXPECT_EQ(written(f), "");
  std::fclose(f);

  f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    Progress p("tool", "users", 204800, true, Clock::now() - std::chrono::seconds(2), f);
    p.update(102400);
    p.update(102401);  // not a step the clock is read at
    p.update(102656);  // too soon after the last
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    p.update(512);
  }
  EXPECT_EQ(written(f),
            "\rtool: 102,400 of 204,800 users (50%)"
            "\rtool: 512 of 204,800 users (0%)     "
            "\r                                    \r");
  std::fclose(f);
}

}  // namespace
