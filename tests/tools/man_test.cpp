// The manual pages render without a warning and have the sections every page
// of their kind has.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

// Runs groff twice over each manual page in the source tree: with -z, which formats but prints no
// pages, so that only the status and the warnings count, then as UTF-8 text, which is searched for
// the headings its kind of page must have.
TEST(ManualPages, RenderWithoutWarnings) {
  const std::string groff = "/usr/bin/groff";
  if (!std::filesystem::exists(groff)) GTEST_SKIP() << "groff is not installed";
  const std::vector<std::string> commands = {
      "NAME",        "SYNOPSIS", "DESCRIPTION",      "ENVIRONMENT", "FILES",
      "EXIT STATUS", "EXAMPLES", "WHAT IT PROMISES", "SEE ALSO"};
  const std::vector<std::string> formats = {"NAME",     "SYNOPSIS", "DESCRIPTION",
                                            "EXAMPLES", "FILES",    "SEE ALSO"};
  const struct {
    const char* page;
    const std::vector<std::string>& sections;
  } pages[] = {
      {"tarnvale.1", commands},
      {"tarnvale-check.1", commands},
      {"tarnvale-describe.1", commands},
      {"tarnvale-list.1", commands},
      {"tarnvale-make-users.1", commands},
      {"wc40.des.5", formats},
      {"wcsec.des.5", formats},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    const std::string path = std::string(TARNVALE_SOURCE_DIR) + "/man/" + p.page;
    ASSERT_TRUE(std::filesystem::exists(path));
    ProgramRun run = run_program(".", {"-man", "-ww", "-z", path}, {}, groff);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    // The options after -P go to the terminal driver and turn off escapes, overstruck bold and
    // underlining, which would otherwise break up a heading's letters.
    ProgramRun text = run_program(".", {"-man", "-Tutf8", "-P-cbou", path}, {}, groff);
    for (const std::string& section : p.sections) {
      // Newlines on both sides accept the heading only as a whole line at the left margin.
      EXPECT_NE(text.output.find("\n" + section + "\n"), std::string::npos) << section;
    }
  }
}

}  // namespace

#endif
