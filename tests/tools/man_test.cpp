// The manual pages render without a warning.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"

namespace {

TEST(ManualPages, RenderWithoutWarnings) {
  const std::string groff = "/usr/bin/groff";
  if (!std::filesystem::exists(groff)) GTEST_SKIP() << "groff is not installed";
  for (const char* page : {"tarnvale", "tarnvale-check", "tarnvale-list", "tarnvale-make-users"}) {
    SCOPED_TRACE(page);
    const std::string path = std::string(TARNVALE_SOURCE_DIR) + "/man/" + page + ".1";
    ASSERT_TRUE(std::filesystem::exists(path));
    ProgramRun run = run_program(".", {"-man", "-ww", "-z", path}, {}, groff);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    // The page says what every page of the program says.
    ProgramRun text = run_program(".", {"-man", "-Tutf8", "-P-cbou", path}, {}, groff);
    for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES",
                                "EXIT STATUS", "EXAMPLES", "WHAT IT PROMISES"}) {
      EXPECT_NE(text.output.find(std::string("\n") + section + "\n"), std::string::npos) << section;
    }
  }
}

}  // namespace

#endif
