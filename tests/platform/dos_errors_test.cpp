/*
 * Checks the way from a C errno to a DOS error code and on to the class, action and locus that
 * describe it.
 */
#include "platform/dos_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kelpo {
namespace {

TEST(DosErrors, ErrnoValuesGiveDosCodesWithConsistentInformation) {
  struct Case {
    int err;
    int16_t code;
    int16_t error_class;
  } cases[] = {
      {ENOENT, 2, 8},  {ENOTDIR, 3, 8}, {EMFILE, 4, 1},  {ENFILE, 4, 1},
      {EACCES, 5, 3},  {EPERM, 5, 3},   {EISDIR, 5, 3},  {EBADF, 6, 7},
      {ENOMEM, 8, 1},  {ENOSPC, 39, 1}, {EDQUOT, 39, 1}, {EEXIST, 80, 12},
      {EROFS, 19, 11}, {EXDEV, 17, 13}, {EIO, 30, 11},   {EPROTO, 31, 13},
  };
  for (const Case& c : cases) {
    // The code found here is the input of dos_error_info below, so each row tests both steps:
    // ENOSPC must give 39, and 39 must then give class 1.
    int16_t code = dos_code_from_errno(c.err);
    EXPECT_EQ(code, c.code) << "errno " << c.err;
    DosErrorInfo info = dos_error_info(code);
    EXPECT_EQ(info.code, c.code);
    EXPECT_EQ(info.error_class, c.error_class) << "errno " << c.err;
    EXPECT_GE(info.action, 1);
    EXPECT_LE(info.action, 7);
    EXPECT_GE(info.locus, 1);
    EXPECT_LE(info.locus, 5);
  }
  EXPECT_EQ(dos_code_from_errno(0), 0);
  // Code 0 means no error, so its class, action and locus are expected to add up to zero, outside
  // the ranges required above.
  DosErrorInfo none = dos_error_info(0);
  EXPECT_EQ(none.error_class + none.action + none.locus, 0);
  EXPECT_EQ(dos_error_info(kDosNoMoreFiles).error_class, 8);
}

}  // namespace
}  // namespace kelpo
