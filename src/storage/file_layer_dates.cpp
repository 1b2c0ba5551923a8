// Dates, times and attributes of named files.
#include <string>

#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "storage/file_layer.h"
#include "storage/file_layer_internal.h"
#include "text/text_utils.h"

namespace kelpo {

using namespace file_layer_detail;

namespace {

// Reads and changes the DOS date, time and attributes of files named by path, leaving failures in
// the shared error record. Date and time are stored together, so each setter first reads both
// fields through date_time_of, replaces one and hands the pair to store.
bool date_time_of(const char* path, uint16_t& date, uint16_t& time) {
  clear_error();
  int16_t error = path ? get_file_date_time(path, date, time) : kDosFileNotFound;
  if (error) record_error(error);
  return error == 0;
}

// Does not clear the record itself: the setters have done so through date_time_of.
int store(const char* path, uint16_t date, uint16_t time) {
  if (int16_t error = set_file_date_time(path, date, time)) {
    record_error(error);
    return 0;
  }
  return 1;
}

}  // namespace

char* file_date_text(const char* path, char* out) {
  if (!out) return out;
  uint16_t date = 0, time = 0;
  // Emptied first, so that a failed lookup leaves an empty text.
  out[0] = 0;
  if (date_time_of(path, date, time))
    fixed_file_date_text(dos_year(date), dos_month(date), dos_day(date), out);
  return out;
}

char* file_time_text(const char* path, char* out) {
  if (!out) return out;
  uint16_t date = 0, time = 0;
  out[0] = 0;
  if (date_time_of(path, date, time))
    fixed_time_text(dos_hours(time), dos_minutes(time), dos_seconds(time), out);
  return out;
}

int64_t file_date_stamp(const char* path) {
  uint16_t date = 0, time = 0;
  if (!date_time_of(path, date, time)) return -1;
  // The date fills the upper 16 bits, so it outweighs the time: 0x5821 and 0x6000 give 0x58216000.
  // The result is never negative, which keeps -1 free for failure.
  return static_cast<int64_t>(date) << 16 | time;
}

int set_file_date(const char* path, int year, int month, int day) {
  uint16_t date = 0, time = 0;
  if (!date_time_of(path, date, time)) return 0;
  // The date field holds 1980 to 2107; earlier years count as 1980.
  if (year < 1980) year = 1980;
  // The year field has seven bits, 1980 + 127 being the last; later years are refused, not
  // clamped.
  if (year > 2107 || month < 1 || month > 12 || day < 1 || day > 31) {
    record_error(kDosInvalidParameter);
    return 0;
  }
  return store(path, pack_dos_date(year, month, day), time);
}

int set_file_time(const char* path, int hours, int minutes, int seconds) {
  uint16_t date = 0, time = 0;
  if (!date_time_of(path, date, time)) return 0;
  // Checked before packing, since the fields share 16 bits. DOS counts seconds in twos, so an odd
  // second cannot be kept exactly.
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) {
    record_error(kDosInvalidParameter);
    return 0;
  }
  return store(path, date, pack_dos_time(hours, minutes, seconds));
}

int set_attribute_bits(const char* path, int bits, bool on) {
  clear_error();
  int16_t error = path ? change_attributes(path, bits, on) : kDosFileNotFound;
  if (error) {
    record_error(error);
    return 0;
  }
  return 1;
}

int has_archive_bit(const char* path) {
  clear_error();
  DosEntry e;
  int16_t error = path ? dos_entry_of(path, e) : kDosFileNotFound;
  if (error) {
    record_error(error);
    return 0;
  }
  // 0 also stands for failure; a non-zero code in the record tells the two apart.
  return (e.attributes & kAttrArchive) ? 1 : 0;
}

}  // namespace kelpo
