#pragma once
// DOS error codes and their extended information (class, suggested action, locus), made from
// the errno values of the machine.

#include <cstdint>

namespace kelpo {

// DOS error codes.
inline constexpr int16_t kDosOk = 0;
inline constexpr int16_t kDosInvalidFunction = 1;
inline constexpr int16_t kDosFileNotFound = 2;
inline constexpr int16_t kDosPathNotFound = 3;
inline constexpr int16_t kDosTooManyOpenFiles = 4;
inline constexpr int16_t kDosAccessDenied = 5;
inline constexpr int16_t kDosInvalidHandle = 6;
inline constexpr int16_t kDosNotEnoughMemory = 8;
inline constexpr int16_t kDosInvalidDrive = 15;
inline constexpr int16_t kDosNotSameDevice = 17;
inline constexpr int16_t kDosNoMoreFiles = 18;
inline constexpr int16_t kDosWriteProtected = 19;
inline constexpr int16_t kDosSeekError = 25;
inline constexpr int16_t kDosWriteFault = 29;
inline constexpr int16_t kDosReadFault = 30;
inline constexpr int16_t kDosGeneralFailure = 31;
inline constexpr int16_t kDosSharingViolation = 32;
inline constexpr int16_t kDosDiskFull = 39;
inline constexpr int16_t kDosFileExists = 80;
inline constexpr int16_t kDosInvalidParameter = 87;

struct DosErrorInfo {
  int16_t code;
  int16_t error_class;
  int16_t action;
  int16_t locus;
};

// The extended information DOS gives with `code`; 0 gives all zeros.
DosErrorInfo dos_error_info(int16_t code);

// The DOS code for an errno value. ENOENT is "file not found"; callers that know the
// directory is missing report "path not found" themselves.
int16_t dos_code_from_errno(int err);

}  // namespace kelpo
