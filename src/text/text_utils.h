#pragma once
// Text, date and number helpers shared by the whole program. Texts are code page 437,
// NUL-terminated; an output of nullptr means "in place".

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelpo {

// --- character maps (256 entries) ---
extern unsigned char upper_map[256];
extern unsigned char lower_map[256];
extern unsigned char fold_map[256];
void set_upper_map_entry(unsigned char from, unsigned char to);
void set_lower_map_entry(unsigned char from, unsigned char to);
void set_fold_map_entry(unsigned char from, unsigned char to);

inline unsigned char to_upper_char(unsigned char c) {
  return upper_map[c];
}
inline unsigned char to_lower_char(unsigned char c) {
  return lower_map[c];
}
inline unsigned char fold_char(unsigned char c) {
  return fold_map[c];
}

// --- separator sets ---
extern const char word_separators[];           // for proper_case
extern const char default_token_separators[];  // for tokens given no set (adds ^ & % and Ctrl+Z)
extern const char mask_list_separators[];      // " ;,"

// --- texts ---
char* text_upper(const char* text, char* out);  // out == nullptr: in place on (char*)text
char* text_lower(const char* text, char* out);
char* proper_case(const char* text, char* out);
int is_blank(const char* text);  // 1 for "" or only blanks and tabs
char* trim_right(const char* text, char* out);
char* trim_left(const char* text, char* out);
char* trim_both(const char* text, char* out);
char set_pad_char(char c);                               // returns the previous one
char* pad_text(const char* text, int width, char* out);  // cut or pad to exactly `width`
char* right_justify(const char* text, char* out);        // trailing blanks moved to the front
char* fill_text(char* text, char c);
// 0-based position of the first (last) occurrence; -1 when none or either text is empty.
int find_text(const char* needle, const char* text);
int find_text_folded(const char* needle, const char* text);
int find_last(const char* needle, const char* text);
// Whether `text` begins with `prefix`, letters compared through upper_map.
bool starts_nocase(std::string_view text, std::string_view prefix);
// "*" any run, "?" any one character; without `exact` through upper_map. 1 on a match.
int wildcard_match(const char* pattern, const char* name, bool exact);
int compare_folded(const char* a, const char* b);  // <0, 0, >0 through fold_map
int compare_nocase(const char* a, const char* b);  // a-z only
// The bytes compare_nocase orders `text` by, into `size` bytes: its first `size` characters with
// a-z upper-cased, zeros from its end on. Two such keys compared as plain bytes (memcmp) give
// compare_nocase's order of the texts cut to `size`.
void nocase_key(const char* text, std::size_t size, unsigned char* out);

// separators == nullptr: the default token separators
int token_count(const char* text, const char* separators);
// The n-th token (1-based), "" when there are fewer.
char* token_get(const char* text, const char* separators, int n, char* out);

// --- module u4ncpy: bounded copies, at most size - 1 characters, always terminated ---
char* u4ncpy(char* out, const char* text, std::size_t size);
char* u4ncat(char* out, const char* text, std::size_t size);

// --- dates and times ---
// The picture ("MM/DD/YY" at start) holds at most 255 characters; format_date's output needs
// its length + 6 bytes.
void set_date_picture(const char* picture);
char* get_date_picture(char* out);
char* format_date(int year, int month, int day, char* out);
char* today_text(char* out);
char* fixed_date_text(int year, int month, int day, char* out);       // "MM/DD/YY"
char* fixed_file_date_text(int year, int month, int day, char* out);  // "MM-DD-YY"
char* fixed_time_text(int hour, int minute, int second, char* out);   // "hh:mma", " 1:30p"
// Two-digit years below 80 are 20xx. Any output may be nullptr.
void parse_fixed_date(const char* text, int* year, int* month, int* day);
void parse_time(const char* text, int* hour, int* minute, int* second);
// Julian day numbers; 0 (or 0, 0, 0) before 1584.
long date_to_days(int year, int month, int day);
void days_to_date(long days, int* year, int* month, int* day);

// --- numbers ---
char* int16_to_text(int16_t value, char* out);
char* uint16_to_text(uint16_t value, char* out);
char* int32_to_text(int32_t value, char* out);
char* uint32_to_text(uint32_t value, char* out);
int32_t text_to_number(const char* text);  // out-of-range values saturate
char* number_right(long value, int width, char* out);

// --- random numbers (0..32767), stirred by the clock's hundredths of a second ---
void set_random_seed(uint32_t seed);
int random_number();

// --- configured command lines ---
// Splits at the first blank; the first "@f" (else "@F") in the arguments becomes the file name,
// or with add == 1 and no marker " name" is appended. Each output is cut to size - 1.
void expand_command(const char* command, const char* file_name, char* program_out,
                    char* arguments_out, std::size_t size, int add);

}  // namespace kelpo
