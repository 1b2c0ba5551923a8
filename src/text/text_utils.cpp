// Character maps, text transforms, searches, tokens, numbers, the random generator and the
// expansion of configured command lines.
#include "text/text_utils.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/clock.h"

namespace kelpo {

namespace {

// One row of a map: the bytes that change (a zero ends the list) and what they become.
struct MapChange {
  unsigned char to;
  // Unused places are zero and are skipped, so byte 0 cannot be remapped here and text ends stay
  // text ends. Nine places are just enough for the longest row, the one for 'A' in kFoldChanges.
  int from[9];
};

// Letters from `first` to `first` + 25 move by `shift`; the listed bytes change; the rest stay.
template <std::size_t N>
constexpr std::array<unsigned char, 256> build_map(char first, int shift,
                                                   const MapChange (&changes)[N]) {
  std::array<unsigned char, 256> map{};
  // Order matters: every byte first maps to itself, then the letters shift, and the listed changes
  // come last and win.
  for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(c);
  for (int c = first; c < first + 26; ++c) map[c] = static_cast<unsigned char>(c + shift);
  for (const MapChange& change : changes)
    for (int from : change.from)
      if (from) map[from] = change.to;
  return map;
}

// Bytes that go to a plain letter do not come back through the lower map: 136 becomes 'E', then
// 'e'. Those with a capital of their own do: 129 becomes 154, then 129 again.
constexpr MapChange kUpperChanges[] = {{154, {129}},
                                       {142, {132}},
                                       {143, {134}},
                                       {128, {135}},
                                       {146, {145}},
                                       {153, {148}},
                                       {165, {164}},
                                       {'E', {130, 136, 137, 138}},
                                       {'A', {131, 133, 160}},
                                       {'I', {139, 140, 141, 161}},
                                       {'O', {147, 149, 162}},
                                       {'U', {150, 151, 163}},
                                       {'Y', {152}}};
constexpr MapChange kLowerChanges[] = {{135, {128}}, {132, {142}}, {134, {143}}, {145, {146}},
                                       {148, {153}}, {129, {154}}, {164, {165}}};
// Case- and accent-blind: every letter to its plain capital, look-alike signs to ASCII.
constexpr MapChange kFoldChanges[] = {{'C', {128, 135}},
                                      {'U', {129, 150, 151, 154, 163}},
                                      {'E', {130, 136, 137, 138, 144}},
                                      {'A', {131, 132, 133, 134, 142, 143, 145, 146, 160}},
                                      {'I', {139, 140, 141, 161}},
                                      {'O', {147, 148, 149, 153, 162}},
                                      {'Y', {152}},
                                      {'N', {164, 165}},
                                      {'$', {155, 156, 157, 158, 159}},
                                      {'?', {168}},
                                      {'!', {173}},
                                      {'"', {174, 175}},
                                      {'S', {225}}};

constexpr auto kUpperMap = build_map('a', 'A' - 'a', kUpperChanges);
constexpr auto kLowerMap = build_map('A', 'a' - 'A', kLowerChanges);
constexpr auto kFoldMap = build_map('a', 'A' - 'a', kFoldChanges);

}  // namespace

// The maps are constant-initialised so that code running before main can use them.
#define KELPO_MAP16(m, b)                                                                         \
  m[b], m[b + 1], m[b + 2], m[b + 3], m[b + 4], m[b + 5], m[b + 6], m[b + 7], m[b + 8], m[b + 9], \
      m[b + 10], m[b + 11], m[b + 12], m[b + 13], m[b + 14], m[b + 15]
// A plain array cannot be initialised from a std::array, so the macros spell out all 256 entries
// as constants.
#define KELPO_MAP256(m)                                                                   \
  KELPO_MAP16(m, 0), KELPO_MAP16(m, 16), KELPO_MAP16(m, 32), KELPO_MAP16(m, 48),          \
      KELPO_MAP16(m, 64), KELPO_MAP16(m, 80), KELPO_MAP16(m, 96), KELPO_MAP16(m, 112),    \
      KELPO_MAP16(m, 128), KELPO_MAP16(m, 144), KELPO_MAP16(m, 160), KELPO_MAP16(m, 176), \
      KELPO_MAP16(m, 192), KELPO_MAP16(m, 208), KELPO_MAP16(m, 224), KELPO_MAP16(m, 240)

// These copies are writable, unlike the constexpr maps they start from, and the setters below
// change them for the whole program.
unsigned char upper_map[256] = {KELPO_MAP256(kUpperMap)};
unsigned char lower_map[256] = {KELPO_MAP256(kLowerMap)};
unsigned char fold_map[256] = {KELPO_MAP256(kFoldMap)};

#undef KELPO_MAP256
#undef KELPO_MAP16

// Takes effect at once for text_upper, proper_case, starts_nocase and inexact wildcard_match. An
// entry of 0 would end mapped texts early. compare_nocase does not use this map.
void set_upper_map_entry(unsigned char from, unsigned char to) {
  upper_map[from] = to;
}
void set_lower_map_entry(unsigned char from, unsigned char to) {
  lower_map[from] = to;
}
void set_fold_map_entry(unsigned char from, unsigned char to) {
  fold_map[from] = to;
}

// word_separator_table is filled from this set, so a character added here reaches proper_case
// without further changes.
const char word_separators[] = " .,-\t\n\r\x8a\x8d!?/;:()#+*\"'";
const char default_token_separators[] = " .,-\t\n\r\x8a\x8d!?/;:()^#&%+*\"'\x1a";
const char mask_list_separators[] = " ;,";

namespace {

// Used by pad_text only; right_justify and number_right put in blanks whatever is set here.
char pad_char = ' ';
uint32_t random_seed = 1;

// Lets a null text be handled as an empty one.
const char* safe(const char* text) {
  return text ? text : "";
}

// Needed before indexing a map: where char is signed, byte 130 would otherwise be index -126.
unsigned char byte(char c) {
  return static_cast<unsigned char>(c);
}

// Where a transform writes: the output, or the text itself when there is none.
char* target(const char* text, char* out) {
  // With no output the text itself is overwritten, so it must be writable and not a literal. If
  // both are null the result is null, which the callers pass on.
  return out ? out : const_cast<char*>(text);
}

// Writes a computed result; the text and the output may be the same buffer.
char* store(const std::string& result, const char* text, char* out) {
  // The result is a separate string, so overlap does no harm, but the destination must hold it and
  // its ending zero. In place, that matters when the text grows.
  char* dest = target(text, out);
  if (!dest) return nullptr;
  std::memcpy(dest, result.c_str(), result.size() + 1);
  return dest;
}

char* map_text(const char* text, char* out, const unsigned char* map) {
  char* dest = target(text, out);
  if (!dest) return nullptr;
  const char* s = safe(text);
  std::size_t i = 0;
  // Each byte is read before the same place is written, so mapping in place works.
  for (; s[i]; ++i) dest[i] = static_cast<char>(map[byte(s[i])]);
  dest[i] = 0;
  return dest;
}

bool in_set(char c, const char* set) {
  // strchr also finds the ending zero of the set. Without the first test, the loop in token_get
  // that skips separators would run past the end of the text.
  return c != 0 && std::strchr(set, c) != nullptr;
}

// One look-up a character: converters set the case of names in every message.
const std::array<bool, 256> word_separator_table = [] {
  std::array<bool, 256> t{};
  for (const char* p = word_separators; *p; ++p) t[static_cast<unsigned char>(*p)] = true;
  return t;
}();

bool is_word_separator(char c) {
  return c != 0 && word_separator_table[byte(c)];
}

int find_with(const char* needle, const char* text, const unsigned char* map, bool last) {
  if (!needle || !text || !*needle || !*text) return -1;
  std::size_t n = std::strlen(needle), t = std::strlen(text);
  int found = -1;
  // Written as a sum because `t - n` would wrap for a needle longer than the text. Matches may
  // overlap: the last "aa" in "aaa" is at 1.
  for (std::size_t at = 0; at + n <= t; ++at) {
    std::size_t k = 0;
    while (k < n && map[byte(text[at + k])] == map[byte(needle[k])]) ++k;
    if (k == n) {
      found = static_cast<int>(at);
      if (!last) break;
    }
  }
  return found;
}

// One row without any change, since an array needs at least one element. With a shift of 0 the map
// gives each byte back, so exact searches can share find_with.
constexpr MapChange kNoChanges[] = {{0, {0}}};
constexpr auto kIdentityMap = build_map('a', 0, kNoChanges);

const unsigned char* identity_map() {
  return kIdentityMap.data();
}

int compare_with(const char* a, const char* b, const unsigned char* map) {
  const char* x = safe(a);
  const char* y = safe(b);
  for (;; ++x, ++y) {
    // The end of the shorter text shows up as a difference, so "AB" sorts before "ABC". This
    // relies on no other byte having the same map entry as zero.
    int d = map[byte(*x)] - map[byte(*y)];
    if (d != 0 || !*x) return d;
  }
}

// Kept apart from upper_map on purpose of a fixed order: set_upper_map_entry changes neither
// compare_nocase nor keys already made by nocase_key.
unsigned char ascii_upper(int c) {
  return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

}  // namespace

// --- texts ---

char* text_upper(const char* text, char* out) {
  return map_text(text, out, upper_map);
}
char* text_lower(const char* text, char* out) {
  return map_text(text, out, lower_map);
}

char* proper_case(const char* text, char* out) {
  char* dest = target(text, out);
  if (!dest) return nullptr;
  const char* s = safe(text);
  // The start of the text counts as the start of a word, and so does the place after each
  // separator: "JOHN o'neil" becomes "John O'Neil".
  bool word_start = true;
  std::size_t i = 0;
  for (; s[i]; ++i) {
    const unsigned char c = byte(s[i]);
    const bool separator = is_word_separator(s[i]);
    const unsigned char mapped = word_start ? upper_map[c] : lower_map[c];
    // Separators are copied unmapped. Byte 138 is one of them, and upper_map would turn it into
    // 'E'.
    dest[i] = static_cast<char>(separator ? c : mapped);
    word_start = separator;
  }
  dest[i] = 0;
  return dest;
}

int is_blank(const char* text) {
  // Tabs count as blank here, while the trim functions remove spaces only. A null text is blank
  // too.
  for (const char* p = safe(text); *p; ++p)
    if (*p != ' ' && *p != '\t') return 0;
  return 1;
}

// In place, without a copy: converters trim several fields of every message.
char* trim_right(const char* text, char* out) {
  char* dest = target(text, out);
  if (!dest) return nullptr;
  const char* s = safe(text);
  std::size_t n = std::strlen(s);
  // Fixed-width fields end in long runs of blanks: eight at a time first.
  while (n >= 8 && std::memcmp(s + n - 8, "        ", 8) == 0) n -= 8;
  while (n > 0 && s[n - 1] == ' ') --n;
  // In place only the ending zero needs writing. memmove allows an output that overlaps the text.
  if (dest != s) std::memmove(dest, s, n);
  dest[n] = 0;
  return dest;
}

char* trim_left(const char* text, char* out) {
  std::string s = safe(text);
  // npos means there are only blanks, or nothing at all, and then the whole text is erased.
  std::size_t first = s.find_first_not_of(' ');
  s.erase(0, first == std::string::npos ? s.size() : first);
  return store(s, text, out);
}

char* trim_both(const char* text, char* out) {
  // The first step moves the text to its destination, so the second can work in place there and
  // leaves the source alone when an output is given.
  char* dest = trim_right(text, out);
  return dest ? trim_left(dest, nullptr) : nullptr;
}

char set_pad_char(char c) {
  // The caller can hand the returned character back later to restore the setting.
  char previous = pad_char;
  pad_char = c;
  return previous;
}

char* pad_text(const char* text, int width, char* out) {
  std::string s = safe(text);
  std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  // Cuts or pads in one step: "abc" becomes "ab" at width 2 and, with a blank as pad character,
  // "abc  " at width 5. Zero or negative widths give "". In place, the buffer needs width + 1
  // bytes.
  s.resize(w, pad_char);
  return store(s, text, out);
}

char* right_justify(const char* text, char* out) {
  std::string s = safe(text);
  // For a text of blanks only, npos + 1 wraps to 0, so the text is rebuilt as the same number of
  // blanks. The length never changes: "ab  " becomes "  ab".
  std::size_t end = s.find_last_not_of(' ') + 1;
  s = std::string(s.size() - end, ' ') + s.substr(0, end);
  return store(s, text, out);
}

char* fill_text(char* text, char c) {
  if (!text) return nullptr;
  for (char* p = text; *p; ++p) *p = c;
  return text;
}

int find_text(const char* needle, const char* text) {
  return find_with(needle, text, identity_map(), false);
}

bool starts_nocase(std::string_view text, std::string_view prefix) {
  // The views need no ending zero, so lengths are compared first. An empty prefix fits any text.
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (upper_map[byte(text[i])] != upper_map[byte(prefix[i])]) return false;
  return true;
}

int find_text_folded(const char* needle, const char* text) {
  return find_with(needle, text, fold_map, false);
}

int find_last(const char* needle, const char* text) {
  return find_with(needle, text, identity_map(), true);
}

int wildcard_match(const char* pattern, const char* name, bool exact) {
  const unsigned char* map = exact ? identity_map() : upper_map;
  const char* p = safe(pattern);
  const char* n = safe(name);
  // Backtracking to the last "*" is enough: a later "*" can always absorb what an earlier one
  // would have taken.
  const char* star = nullptr;
  // Where in the name the last "*" stops taking characters; each failed attempt moves it on by
  // one.
  const char* resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = ++p;
      resume = n;
    } else if (*p && (*p == '?' || map[byte(*p)] == map[byte(*n)])) {
      ++p;
      ++n;
    } else if (star) {
      // Let the last "*" take one more character and try the rest of the pattern again. With
      // "*.TXT" and "a.b.txt" the first dot fails at 'b', and the second one leads to the match.
      p = star;
      n = ++resume;
    } else {
      return 0;
    }
  }
  while (*p == '*') ++p;
  // The name is used up, so the pattern must be too, apart from trailing "*". A "?" left over
  // fails, as it needs a character.
  return *p == 0 ? 1 : 0;
}

int compare_folded(const char* a, const char* b) {
  return compare_with(a, b, fold_map);
}

int compare_nocase(const char* a, const char* b) {
  const char* x = safe(a);
  const char* y = safe(b);
  for (;; ++x, ++y) {
    int d = ascii_upper(byte(*x)) - ascii_upper(byte(*y));
    if (d != 0 || !*x) return d;
  }
}

void nocase_key(const char* text, std::size_t size, unsigned char* out) {
  const char* x = safe(text);
  std::size_t i = 0;
  for (; i < size && x[i]; ++i) out[i] = ascii_upper(byte(x[i]));
  // The zeros make a shorter text sort before a longer one with the same beginning. A text of
  // `size` characters or more fills the key and leaves no ending zero.
  if (i < size) std::memset(out + i, 0, size - i);
}

// --- tokens ---

int token_count(const char* text, const char* separators) {
  const char* set = separators ? separators : default_token_separators;
  int count = 0;
  bool in_token = false;
  for (const char* p = safe(text); *p; ++p) {
    bool sep = in_set(*p, set);
    // Counts the step from separator to token, so runs of separators make no empty tokens: "a, b"
    // has 2. token_get numbers tokens the same way.
    if (!sep && !in_token) ++count;
    in_token = !sep;
  }
  return count;
}

char* token_get(const char* text, const char* separators, int n, char* out) {
  if (!out) return nullptr;
  const char* set = separators ? separators : default_token_separators;
  const char* p = safe(text);
  std::string token;
  int index = 0;
  while (*p) {
    while (in_set(*p, set)) ++p;
    // Separators at the end of the text do not start another token.
    if (!*p) break;
    const char* start = p;
    while (*p && !in_set(*p, set)) ++p;
    // Counting starts at 1, so an `n` of 0 or less never matches and gives "".
    if (++index == n) {
      token.assign(start, p);
      break;
    }
  }
  // The token was copied first, so the output may be the text itself.
  std::memcpy(out, token.c_str(), token.size() + 1);
  return out;
}

// --- numbers ---

namespace {

// long long holds the full range of both int32_t and uint32_t, so one function serves all four.
// They need at most 12 bytes: "-2147483648" and its ending zero.
char* write_number(long long value, char* out) {
  if (!out) return nullptr;
  std::string s = std::to_string(value);
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

}  // namespace

char* int16_to_text(int16_t value, char* out) {
  return write_number(value, out);
}
char* uint16_to_text(uint16_t value, char* out) {
  return write_number(value, out);
}
char* int32_to_text(int32_t value, char* out) {
  return write_number(value, out);
}
char* uint32_to_text(uint32_t value, char* out) {
  return write_number(value, out);
}

int32_t text_to_number(const char* text) {
  const char* p = safe(text);
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  // Steps over one sign of either kind and remembers only a minus.
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // Too many digits saturate instead of wrapping: a damaged number stays recognisably large.
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // The cap is one above INT32_MAX so that the lowest negative number can still be reached.
    // Applied at each digit, it also keeps `value` from overflowing: "3000000000" ends as
    // 2147483647, "-3000000000" as -2147483648.
    if (value > 2147483648LL) value = 2147483648LL;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

char* number_right(long value, int width, char* out) {
  if (!out) return nullptr;
  std::string s = std::to_string(value);
  // A number wider than `width` is written in full, so the buffer must allow for that.
  if (width > 0 && s.size() < static_cast<std::size_t>(width))
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// --- random numbers ---

void set_random_seed(uint32_t seed) {
  random_seed = seed;
}

int random_number() {
  uint32_t hundredths = static_cast<uint32_t>(local_time_now().hundredths);
  // The clock goes into the upper half of the seed, the part the result is taken from. The seed
  // alone therefore does not fix the sequence.
  random_seed += hundredths << 16;
  // Unsigned arithmetic wraps at 32 bits, which this step relies on. From seed 1 with 0 hundredths
  // it gives 2745024, and the upper half makes the result 41.
  random_seed = random_seed * 214013u + 2531011u;
  return static_cast<int>((random_seed >> 16) & 0x7FFF);
}

// --- configured command lines ---

void expand_command(const char* command, const char* file_name, char* program_out,
                    char* arguments_out, std::size_t size, int add) {
  std::string cmd = safe(command);
  std::string name = safe(file_name);
  std::size_t blank = cmd.find(' ');
  // Without a blank, `blank` is npos, and the whole command is the program.
  std::string program = cmd.substr(0, blank);
  std::string arguments = blank == std::string::npos ? std::string() : cmd.substr(blank + 1);
  std::size_t marker = arguments.find("@f");
  // "@F" is looked for only if there is no "@f" anywhere, even when it stands earlier.
  if (marker == std::string::npos) marker = arguments.find("@F");
  if (marker != std::string::npos)
    arguments.replace(marker, 2, name);
  else if (add == 1)
    arguments += " " + name;
  // Nothing can be written at size 0, not even an ending zero. For "view -x" with "a.txt" and add
  // == 1 the outputs are "view" and "-x a.txt".
  if (size == 0) return;
  if (program_out) u4ncpy(program_out, program.c_str(), size);
  if (arguments_out) u4ncpy(arguments_out, arguments.c_str(), size);
}

}  // namespace kelpo
