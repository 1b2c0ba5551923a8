#pragma once
// The fields of a 128-byte QWK message header: blank-padded texts and decimal numbers at fixed
// offsets, and the date and time forms of QWK.

#include <cstddef>
#include <cstdint>

namespace kelpo {

struct QwkFields {
  char to[26] = {};             // 21, trailing blanks removed
  char from[26] = {};           // 46, trailing blanks removed
  char subject[26] = {};        // 71, trailing blanks removed
  char subject_as_is[26] = {};  // 71, as the header has it
};
QwkFields qwk_fields_of(const uint8_t* block);

// A text field of `width` bytes up to its first NUL.
void qwk_text(const uint8_t* at, int width, char* out);  // out: width + 1 bytes
// The decimal number of a text field (leading blanks skipped; 0 when there is none).
int32_t qwk_number(const uint8_t* at, int width);
// Writes `text` (at most `width` characters) into a field of blanks.
void put_qwk_text(uint8_t* at, int width, const char* text);

// The message date in the reader's form: the date through the date picture, directly followed
// by the five characters of the time, cut to `size` - 1.
void qwk_fti_date(const uint8_t* block, char* out, std::size_t size);

// Seconds since 1970 (local time) into the header's date "MM-DD-YY" (offset 8) and time
// "hh:mm" (offset 16), and back; a blank date gives 0.
void put_qwk_date_time(uint8_t* block, int64_t epoch_seconds);
int64_t qwk_date_time_epoch(const uint8_t* block);

}  // namespace kelpo
