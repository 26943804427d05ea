// What the run cannot clean up is said on standard error with its name once
// its files are closed: here on a file system that cannot rename without
// replacing, so that the file is named by a link, and whose removals fail.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>

#include "dos/posix/system_calls.h"
#include "dos/posix/temporaries.h"
#include "support/example_run.h"
#include "support/in_process.h"
#include "support/temp_dir.h"

namespace {

TEST(Leftovers, WhatTheRunCannotRemoveIsSaidWithItsName) {
  TempDir dir;
  ASSERT_TRUE(make_example(dir));
  dos::posix::use_named_temporaries_only(true);
  dos::posix::SystemCalls& calls = dos::posix::system_calls();
  calls.renameat2 = [](int, const char*, int, const char*, unsigned) {
    errno = EINVAL;
    return -1;
  };
  calls.unlinkat = [](int, const char*, int) {
    errno = EACCES;
    return -1;
  };
  const ProgramRun run = run_in_process(dir.path(), kExampleArgs, kExamplePassword.c_str());
  calls = dos::posix::host_system_calls();
  dos::posix::use_named_temporaries_only(false);
  EXPECT_EQ(run.status, 0);
  const std::regex said(
      "tarnvale: removing (\\.tarnvale-[0-9a-f]{16})/[0-9a-f]{16}: Permission denied\n"
      "tarnvale: removing \\1: Permission denied\n");
  const std::size_t summary = run.errors.find("tarnvale: 43 users");
  ASSERT_NE(summary, std::string::npos) << run.errors;
  EXPECT_TRUE(std::regex_match(run.errors.substr(0, summary), said)) << run.errors;
  EXPECT_TRUE(is_summary(run.errors.substr(summary),
                         "tarnvale: 43 users written to new.usr, 7 source records skipped"))
      << run.errors;
  // The destination is whole; what is left is in the run's own directory.
  EXPECT_EQ(std::filesystem::hard_link_count(dir.file("NEW.USR")), 2u);
}

}  // namespace

#endif  // _WIN32
