/*
 * Turns failures of system calls into DOS error codes, and DOS codes into the class, action and
 * locus that go with them. The two steps chain: ENOSPC becomes code 39, which gives class 1,
 * action 4, locus 2. Both are plain look-ups without state, and both have a default, so an
 * unexpected value still gives a usable answer.
 */
#include "platform/dos_errors.h"

#include <cerrno>

namespace kelpo {

namespace {

// Error classes, actions and loci as DOS numbers them.
enum : int16_t {
  kClassOutOfResource = 1,
  kClassTemporary = 2,
  kClassAuthorization = 3,
  kClassApplication = 7,
  kClassNotFound = 8,
  kClassLocked = 10,
  kClassMedia = 11,
  kClassAlreadyExists = 12,
  kClassUnknown = 13,
};
enum : int16_t {
  kActionRetry = 1,
  kActionDelayRetry = 2,
  kActionUser = 3,
  kActionAbort = 4,
  kActionImmediateAbort = 5,
  kActionRetryAfterUser = 7,
};
enum : int16_t { kLocusUnknown = 1, kLocusDisk = 2, kLocusMemory = 5 };

}  // namespace

DosErrorInfo dos_error_info(int16_t code) {
  switch (code) {
    case kDosOk:
      return {0, 0, 0, 0};
    case kDosFileNotFound:
    case kDosPathNotFound:
    case kDosNoMoreFiles:
      // Running out of matches is classed like a missing file, though it normally just ends a
      // search.
      return {code, kClassNotFound, kActionUser, kLocusDisk};
    case kDosTooManyOpenFiles:
      return {code, kClassOutOfResource, kActionAbort, kLocusUnknown};
    case kDosAccessDenied:
      return {code, kClassAuthorization, kActionUser, kLocusDisk};
    case kDosInvalidHandle:
    case kDosInvalidFunction:
    case kDosInvalidParameter:
      return {code, kClassApplication, kActionAbort, kLocusUnknown};
    case kDosNotEnoughMemory:
      return {code, kClassOutOfResource, kActionImmediateAbort, kLocusMemory};
    case kDosInvalidDrive:
      return {code, kClassNotFound, kActionUser, kLocusDisk};
    case kDosNotSameDevice:
      return {code, kClassUnknown, kActionUser, kLocusDisk};
    case kDosWriteProtected:
      return {code, kClassMedia, kActionRetryAfterUser, kLocusDisk};
    case kDosSeekError:
    case kDosWriteFault:
    case kDosReadFault:
      return {code, kClassMedia, kActionRetry, kLocusDisk};
    case kDosSharingViolation:
      return {code, kClassLocked, kActionDelayRetry, kLocusDisk};
    case kDosDiskFull:
      return {code, kClassOutOfResource, kActionAbort, kLocusDisk};
    case kDosFileExists:
      return {code, kClassAlreadyExists, kActionUser, kLocusDisk};
    default:
      // An unlisted code is passed back unchanged; general failure (31) also ends here.
      return {code, kClassUnknown, kActionAbort, kLocusUnknown};
  }
}

int16_t dos_code_from_errno(int err) {
  switch (err) {
    case 0:
      return kDosOk;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
      // A directory in the wrong place or one that is not empty has no code of its own in this
      // table, so both count as denied access.
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EEXIST:
      return kDosFileExists;
    case EXDEV:
      return kDosNotSameDevice;
    case EROFS:
      return kDosWriteProtected;
    case ESPIPE:
    case EOVERFLOW:
      return kDosSeekError;
    case EBUSY:
    case ETXTBSY:
    // EWOULDBLOCK has the same value as EAGAIN on Linux, so a separate case for it would not
    // compile there.
    case EAGAIN:
      return kDosSharingViolation;
    case EINVAL:
      return kDosInvalidParameter;
    case EIO:
      // EIO does not tell reading from writing, so a failed write is reported as a read fault too;
      // the extended information is the same for both.
      return kDosReadFault;
    default:
      return kDosGeneralFailure;
  }
}

}  // namespace kelpo
