/*
 * Lowers the process's soft RLIMIT_NOFILE to 30, checks how the limit calls read and raise it, and
 * puts the saved limits back at the end.
 */
#include "platform/limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace kelpo {
namespace {

TEST(Limits, HandleLimitIsTheSoftLimitAndRisesToTheHardOne) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // The test raises the soft limit to 35, which the kernel refuses above the hard limit.
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 40) GTEST_SKIP() << "hard limit too low";
  rlimit low = saved;
  low.rlim_cur = 30;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  EXPECT_EQ(system_file_count(), 30);
  EXPECT_EQ(raise_handle_limit(300), 0);  // outside what the call serves
  EXPECT_EQ(system_file_count(), 30);
  EXPECT_EQ(raise_handle_limit(35), 1);
  EXPECT_EQ(system_file_count(), 35);
  EXPECT_EQ(raise_handle_limit(21), 1);  // already enough: nothing lowered
  EXPECT_EQ(system_file_count(), 35);
  setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
}  // namespace kelpo
